#pragma once
// The program's start: the device libraries beside the program, then the main
// window, shown. The start-up benchmark runs the same code.

#include <memory>

class TMainForm;

// Loads the device libraries from the program's folder, creates the main
// window, makes it MainForm and shows it. When a library cannot be loaded it
// tells the user why and returns null. Needs the application object.
std::unique_ptr<TMainForm> ShowMainForm();
