// bench_cli_list's yardstick: the least a Qt Core program does, the
// application object and one line on standard output.

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::printf("one line\n");
    return 0;
}
