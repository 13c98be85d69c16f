// The driver's settings code as the user-interface library runs it when a
// printer is installed: the installed mrlprops as the driver module, which
// names the resource library and the settings library. Until the library
// exports its printer event, this program runs that code itself; it also
// makes and changes the DEVMODEs the sample printers print with.
#pragma once

#include "cdm_values.h"
#include "win32.h"

class DriverSettings {
public:
    ~DriverSettings();
    // Loads the installed user-interface library and binds its settings
    // access; false when it cannot.
    bool Start();

private:
    HMODULE module_ = nullptr;
};

// The printer's DEVMODE as the spooler keeps it, or the model's default
// when it keeps none of this driver's size. Needs the settings started.
bool PrinterDevmode(HANDLE printer, LPCWSTR name, TRVDEVMODE* dm);
