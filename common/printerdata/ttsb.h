// The TrueType substitution table of a printer: which device font prints a
// TrueType face instead of the face being downloaded. The table is edited in
// the printer properties, stored in the printer's data and read by the
// rendering library when a PDEV is enabled; a printer without one works from
// the default its model's description gives (each font record's device font
// paired with every TrueType face it substitutes). It does not choose fonts:
// the renderer's font substitution reads it.
//
// Layout of a table (`FontSubTable`): UTF-16 strings, a TrueType face, NUL,
// the device font that prints it, NUL, pair after pair, closed by an empty
// string (one more NUL); an empty table is that NUL alone. Every table is a
// global block (GlobalAlloc) that its receiver frees with
// ttsb_FreeTrueTypeSubstTable; a built table may have unused bytes after
// its closing string. Stored form: chunked printer data "FontSubTableSize" /
// "FontSubTable" (kind PD_KIND_FONTSUBTABLE), the table up to and including
// its closing string.
//
// A table is outside input (printer data any program may write, blocks
// handed in by callers): every walk is bounded by the block's size
// (GlobalSize), and a table that is not pairs of non-empty strings closed
// within its block (in the printer data: closed exactly at its end) is
// damaged. A damaged stored table counts as no table; a damaged table handed
// in is refused.
//
// Results: tables or NULL, 1 or 0; nothing is shown to the user.
#pragma once

#include "win32.h"

struct CdddHandle;
struct FontSubTable; // a global block in the layout above

// The longest pair ttsb_ModifyTrueTypeSubstTable writes: a face and a device
// font of 32 characters each, with their NULs.
#define TTSB_PAIR_MAX_BYTES 132

// The printer's stored table when it can be read and is whole; otherwise the
// default of its description (opened for the call with cddd_Open). NULL when
// neither is available. reserved is 0.
FontSubTable* ttsb_CurrentTrueTypeSubstTable(HANDLE hPrinter, DWORD reserved);
// The printer's stored table when it can be read and is whole, else NULL.
FontSubTable* ttsb_CurrentTrueTypeSubstTableNODEFAULT(HANDLE hPrinter, DWORD reserved);
// The description's default: for each font record (category 11) in order,
// each of its substitute faces paired with the record's device font name.
// A description without font records gives the empty table. NULL when a
// record cannot be read, has no device font name, or memory runs out.
FontSubTable* ttsb_DefaultTrueTypeSubstTable(CdddHandle* cddd);
// The device font paired with exactly that face (compared with the first
// string of each pair, case-sensitive): a pointer into the table, valid
// while it lives. NULL when the face has no pair, or for a NULL or damaged
// table or a NULL face.
LPCWSTR ttsb_FindTrueTypeSubstTable(const FontSubTable* table, LPCWSTR face);
// Stores the table up to and including its closing string (the printer
// opened with full access). 1 stored; 0 for a NULL printer or table, a
// damaged table or a failed store (the table stored before stays).
int ttsb_SetTrueTypeSubstTable(HANDLE hPrinter, DWORD reserved, const FontSubTable* table);
// A new table with the face's pair changed; the old table stays valid and
// is the caller's. With a device font: that pair's device font replaced, or
// the pair appended after the last one when the face has none. With NULL:
// the face's pair removed, or an unchanged copy when it has none. NULL for a
// NULL or damaged table or a NULL face, when memory runs out, and for a pair
// the table could not hold: an empty face or device font (an empty face
// closes a table), or a pair above TTSB_PAIR_MAX_BYTES.
FontSubTable* ttsb_ModifyTrueTypeSubstTable(const FontSubTable* table, LPCWSTR face, LPCWSTR deviceFont);
// Frees a table (any global block); nothing for NULL.
void ttsb_FreeTrueTypeSubstTable(FontSubTable* table);
// When the printer has no usable stored table (none, or a damaged one),
// stores the description's default. 1 when a whole table is stored or was
// stored now; 0 when there is none and none can be stored, and when the
// printer's data cannot be read (a table that may be there is not
// overwritten).
int UpgradeTrueTypeSubstTable(HANDLE hPrinter, DWORD reserved, CdddHandle* cddd);
