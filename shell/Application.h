// What the program sets up of the application at start, beside its windows: its name, its
// desktop entry, and that it keeps no settings.
#pragma once

// Before the QApplication exists: Qt's own settings (the file dialog's history, "Recent
// Places", its view) are read from and written to a folder of this run's own, removed when
// the run ends, never the user's QtProject.conf nor the system's. The program keeps no
// settings between runs, and no earlier run's settings reach it.
void KeepNoSettings();

// Once the QApplication exists: the application's name (every window's title is its own:
// the main window reads "Tessaroy", a dialog its own caption alone) and the desktop entry
// the window belongs to.
void SetUpApplication();
