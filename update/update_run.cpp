// The update run: program every ticked device, restart them, report.

#include "app/main_form.h"

void TMainForm::ProgramBtnClick() {}
