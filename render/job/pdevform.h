// Paper and form lookup for the PDEV: which paper the job is drawn on (the
// current form) and which the device feeds (the output form), with their
// imageable areas, from the job DEVMODE, the spooler's forms and the device
// description's Paper records (category 10). It fills the two form records
// once, when the PDEV is enabled; it does not build GDIINFO or the surface
// from them, and it does not refill the output form when the Letter/A4 flag
// changes later.
//
// Sizes arrive in tenths of a millimetre (settings, spooler forms, Paper
// records) and are kept in PSReal units as MicronToPSReal of tenths x 100.
//
// Results: the form builders give 1 ok, 0 failure. The Paper-record lookups
// give DDD status words: DDD_OK found, DDD_ERR_NOT_FOUND after the last
// record; any other word is an error that makes the caller fail. A Paper
// record handed out is owned by the caller (ddd_Free with
// DDD_FREE_OWN_TYPE) until it is kept in a form record, which then owns it.
#pragma once

#include "ddd_file.h"
#include "win32.h"

struct PDEV;
struct Paper;

// A form of the PDEV. Lengths in PSReal units (1/256 point, 18,432 to the inch).
struct FORMREC {
    WCHAR name[32];   // the form's name, NUL-terminated; empty when none
    LONG left, top, right, bottom; // imageable rectangle
    LONG width, length; // paper size
    DWORD landscape;  // 1 after the record was turned for a landscape job
    DWORD defaultPaper; // 1 when the device's default paper took the paper's place
    Paper* paper;     // the device description's Paper record; owned, freed with ddd_Free
};

// Paper ids and setting values the lookup names.
constexpr WORD PDEVFORM_CUSTOM_PAPER = 262;     // the device's custom-size Paper record
constexpr WORD PDEVFORM_DEVMODE_CUSTOM = 256;   // DDM 8: a custom size
constexpr WORD PDEVFORM_OUTPUT_AS_INPUT = 267;  // DDM 262: the output paper is the input paper

// ---------------------------------------------------------------- the two forms
// Fills both forms of the PDEV (each first emptied, its old Paper record
// freed), then turns the current form for a landscape job. 1 ok; 0 when
// either form fails, the forms then holding no Paper record.
int SetFormMetrics(PDEV* pdev);
// The current form from the DEVMODE's form name, paper dimensions or paper
// size (by its field mask), else the device's default paper.
int GetCurForm(PDEV* pdev, FORMREC* cur);
// The output form from the output paper (DDM 262), the current form's paper
// or the device's default paper. `cur` is the filled current form.
int GetOutForm(PDEV* pdev, const FORMREC* cur, FORMREC* out);
// The device's default paper (the description's default of DDM 8): its
// lower size and default margins; the name is left alone and no Paper
// record is kept.
int GetDefaultPrinterForm(PDEV* pdev, FORMREC* form);

// ---------------------------------------------------------------- one form from a paper
// A form from a fixed-size paper: its display name, its lower size, the
// imageable area from its default margins (0 with edgeToEdge), landscape
// flag 0. Keeps `paper` in the form (freeing a different one held before)
// on success; on failure the caller still owns it.
int SetPrinterForm(Paper* paper, FORMREC* form, BOOL edgeToEdge);
// The imageable rectangle of a width x length (0.1 mm) sheet with the
// paper's default margins (0 with edgeToEdge). 0 when the margins leave no
// printable area.
int SetPrinterFormImageableArea(FORMREC* form, const Paper* paper, LONG width, LONG length, BOOL edgeToEdge);
// The imageable rectangle of a custom width x length (0.1 mm) with the
// margins of the custom-size paper (262): centred where the sheet is wider
// or longer than the largest printable size plus the margins, the right and
// bottom margins grown by the remainder of the description's custom-size
// step (printer-information item 10). 0 without the custom-size paper or
// when no printable area is left.
int AdjustCustomPaper(PDEV* pdev, LONG width, LONG length, FORMREC* form);
// Both default-margin blocks of the paper (first: left and top, second:
// right and bottom, 0.1 mm), all 0 with edgeToEdge. 1 ok, 0 for a record
// that is not a Paper.
int getMarginDefaultEx(const Paper* paper, BOOL edgeToEdge, POINT* first, POINT* second);
// When the form's paper id is a built-in spooler form, the form takes that
// form's name (cut to the record's room). 1 ok; 0 without a Paper record or
// when the spooler cannot give the name.
int ReviseBuiltinFormName(PDEV* pdev, FORMREC* form);
// Turns the form by 90 degrees when the DEVMODE asks for landscape (field
// mask DM_ORIENTATION and DDM 7 = 2) and sets its landscape flag.
void AdjustPrinterFormLandscape(PDEV* pdev, FORMREC* form);

// ---------------------------------------------------------------- Paper-record lookups
// Each walks category 10 from record 1 upward and frees every record that
// does not match; *out is NULL unless the result is DDD_OK. DDD_ERR_FAILURE
// for a missing argument.
// The first paper whose display name equals the form's name exactly.
DddError GetDddPaperByFormName(DFILE* main, DFILE* companion, const FORMREC* form, Paper** out);
// The first paper with that id; DDD_ERR_FAILURE for id 0.
DddError GetDddPaperByFormID(DFILE* main, DFILE* companion, WORD id, Paper** out);
// The first paper, user-defined ids (262-266, 287-301) skipped, whose lower
// width and length each lie within 1 mm of width x length (PSReal units,
// taken to the nearest 0.1 mm).
DddError GetSameDddPaper(DFILE* main, DFILE* companion, LONG width, LONG length, Paper** out);
// The paper whose id is the description's default of DDM 8.
DddError GetDefaultDddPaper(DFILE* main, DFILE* companion, Paper** out);

// ---------------------------------------------------------------- Paper tests
// Sizes in PSReal units, compared with the paper's limits in the same units.
// 1 when the paper's lower and upper size limits differ.
BOOL IsCustomDddPaper(const Paper* paper);
// 1 when width x length lies within the paper's lower and upper limits.
BOOL IsValidSize(const Paper* paper, LONG width, LONG length);
// 1 when the paper has a portrait command (its argument is not 0xFFFF).
BOOL IsValidCommand(const Paper* paper);
// 0 when the paper's lower size is at least width x length both ways, else 1.
BOOL IsCutSize(const Paper* paper, LONG width, LONG length);
