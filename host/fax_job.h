// A PC-fax job as an application prepares one: the DEVMODE asks for a fax
// with a send sheet to each destination, a prepared fax command file is
// named in it and entered in the register of temporary files (the fax
// set-up then shows no recipient prompt), and the recipients' fax address
// blob is handed to the renderer after the document start.
#pragma once

#include "trv_records.h"
#include "win32.h"

#include <string>
#include <vector>

struct FaxJob {
    std::vector<BYTE> addresses; // the fax address blob for the renderer
    std::u16string commandFile;  // the prepared fax command file (Windows path)
    HWND window = nullptr;       // the window the command file is registered with
};

// Splits "NUMBER[,NUMBER...]" into the fax numbers (1 to 50, each 1 to 30
// digits, '*', '#' or '-'); false with a message otherwise.
bool ParseFaxNumbers(const std::string& list, std::vector<std::string>* numbers, std::string* error);

// Lays the fax settings over the DEVMODE (fax job type, a default send
// sheet, one job per destination unless oneJob, the destination count),
// writes the command file and builds the address blob. false with a
// message when a step fails; what was made is undone by EndFaxJob.
bool PrepareFaxJob(const std::vector<std::string>& numbers, bool oneJob, TRVDEVMODE* dm, FaxJob* job,
                   std::string* error);

// Deletes the command file when the renderer left it, and the window.
void EndFaxJob(FaxJob* job);
