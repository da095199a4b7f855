#pragma once

// The three working folders every run fixes first.

struct tsettingsdata;

// appfolder: the program's folder; mainpath: the application-data folder
// (VELLUM_DATA_DIR when set), created when missing; tempfolder: the system's
// temporary folder. Each ends with a separator.
void SetWorkingFolders(tsettingsdata& settings);
