// bench_startup's wizard: the program's own start (app/main.cpp), ending as
// soon as the window has been shown. Also tells how many devices it listed.

#include "startup_probe.h"

#include "app/application.h"
#include "app/main_form.h"
#include "app/startup.h"

#include <QTreeWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    const std::unique_ptr<TMainForm> form = ShowMainForm();
    if (!form)
        return 1;
    std::printf("rows %d\n", form->ListView->topLevelItemCount());
    TQuitWhenShown quit(*form);
    return application.exec();
}
