#pragma once
// Tests reach the window's private state through this one friend of TMainForm.

#include "app/main_form.h"

class TMainFormTestAccess {
public:
    static bool& DoNotUpdateList(TMainForm& form) { return form.DoNotUpdateList; }
    static bool& Finished(TMainForm& form) { return form.Finished; }
    static int32_t& iDrvIndex(TMainForm& form) { return form.iDrvIndex; }
    static int32_t& iRelNotesIndex(TMainForm& form) { return form.iRelNotesIndex; }
};
