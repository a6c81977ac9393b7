// bench_startup's yardstick: the least a Qt Widgets program does to show a
// window of the wizard's size, then it ends. With the argument "text" the
// window holds one line of text, which makes Qt set up its fonts before the
// first paint; an empty window leaves that until the program ends.

#include "startup_probe.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(800, 433);
    if (argc > 1 && QByteArray(argv[1]) == "text")
        new QLabel(QStringLiteral("The following Quorin Hardware is available:"), &window);
    TQuitWhenShown quit(window);
    window.show();
    return application.exec();
}
