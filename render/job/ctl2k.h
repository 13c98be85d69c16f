// The renderer's job-control text and stream header: the job-control head
// and trailer around the PCL XL stream, the PCL XL stream header line, the
// time-stamp comments, the media-source and media-size arguments of a page
// start, and the job record of the job-control header. All text goes out
// through the writer's raw put (xlputbulkdata) or as a PCL XL comment.
//
// Results: 0 ok, -1 failure (and for NULL arguments).
#pragma once

#include "win32.h"

struct PDEV;
struct DFILE;
struct PAPERINFO;
struct Paper;
struct TOLMJOB;

// head 1: the job-control head of the destination (fax destination index,
// 0 otherwise) before the stream header line: the header received by escape
// (its slot for the destination, the booklet surface count patched in when
// the header was deferred) or one built by the command writer from the
// description and the DEVMODE copy of the first page. Before it the fax
// command file of a fax job is looked for (once per job: a missing file
// aborts the job, the header still goes out) and the accounting details the
// user entered at print time are taken into the job's printer data.
// head 0: the trailer after the session: in the PJL dialect the universal
// exit, the job-information comment and "@PJL EOJ" with LF; in the bare
// dialect the universal exit, "@EOJO" and LF. The fax command file is
// removed after it. -1 for another head or any failure.
int _ctl2k_sendTolm(PDEV* pdev, int head, int destination);
// Removes the driver's own fax command file of a fax job once, at the job
// end; an application's file (DDM 375) stays.
void ctl2k_removeFaxCommandFile(PDEV* pdev);
// Writes the booklet surface count over the placeholder at header + offset
// (nothing for offset 0): the attribute text without its NUL, the rest of
// the placeholder left blank. 1; 0 when it cannot be formatted or does not
// fit the header's bytes.
int tolm_overwriteTOLMCommandsBKTP(DFILE* ddd, DFILE* ddd2, WORD surfaces, DWORD offset, LPSTR header, DWORD bytes);

// The stream header line: ") HP-PCL XL;2;1;VEVOD2-" and the device version
// (DDM 8205 within 0x2000000-0x2010000, its three low bytes), then ","
// "WINNT-" and the system's major and minor version in hexadecimal (5.0 when
// it cannot be read), ",MRL2DRV-2.4.3.4" and LF. Written in two parts; the
// second only after the first succeeded. The first write error is the result.
int _ctl2k_trvInit(PDEV* pdev);

// Time-stamp mode bits.
enum : DWORD {
    CTL2K_TIMESTAMP_RESTART = 0x1, // restart the clock (pageCtrl's time-stamp state)
    CTL2K_TIMESTAMP_ELAPSED = 0x2, // add "[<n>ms]", the milliseconds since the clock started
    CTL2K_TIMESTAMP_WHERE = 0x4,   // add the local date and time, the document name and the printer's port
};
// A PCL XL comment: a double quote, "[yyyy,mm/dd,hh:mm:ss]" "[document]"
// "[port]" (mode 0x4; the port part stays "[]" when the printer's port
// cannot be read), "[<n>ms]" (mode 0x2), the text in the ANSI code page (at
// most 260 bytes), a double quote. Mode 0x1 restarts the clock first. A
// NULL text writes nothing (0). -1 for a NULL PDEV, else the comment's
// result.
int _ctl2k_timestamp(PDEV* pdev, LPCWSTR text, DWORD mode);

// The MediaSource argument of a page start for an input tray: the low byte
// of the tray record's job-stream code. -1 when the record is missing, has
// no code or cannot be released (*arg untouched).
int _ctr2k_GetInputbinArg(DFILE* ddd, DFILE* ddd2, WORD tray, BYTE* arg);

// The MediaSize argument of a page start: the code of the device
// description's Paper record (dddPaper) and a custom size, in tenths of a
// millimetre, taken from the job's paper record (paper).
//   fixed-size paper (equal size limits): the code, size 0 x 0; a code of 'Q'
//     sends the paper's width and length with it;
//   variable-size paper: code 2 with size 0 x 0 for 2100 x 2970, any other
//     size 'Q' with the width and length; a code other than 'Q' is refused.
// -1 without the record's size limits, for the refused code and for NULL
// arguments; the outputs are written only on success.
int _ctr2k_GetPaperArg(const PAPERINFO* paper, const Paper* dddPaper, BYTE* media, WORD size[2]);

// The job record at the document start: the spooler job id, no
// document-monitor handle. printer is not used.
int tolminfo_initInfo(TOLMJOB* record, HANDLE printer, DWORD jobId);
// The job owner: the login name, or for the service account the machine's
// default user, at most 64 characters; "UnknownUser" when neither can be
// had. 0; -1 for NULL arguments. printer is not used.
int tolminfo_getJobOwner(TOLMJOB* record, HANDLE printer, LPWSTR owner);
