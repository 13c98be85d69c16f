// String numbers of the resource library that the driver libraries load.
#pragma once

#define IDS_ICC_PROFILE_WARNING 1    // an ICC profile of the job cannot be used; "%s" is its path
#define IDS_EMF_FORM_FILE_WARNING 3 // a form-registration job spooled as EMF on a shared network printer
#define IDS_FILE_WRITE_ERROR 4      // a write to an output file failed: retry or stop
#define IDS_TEMPFILE_WRITE_ERROR 5  // a write to a temporary file failed; "%c" is the drive letter
#define IDS_WARNING_CAPTION 6       // caption of warning boxes
#define IDS_USRDEF_PAPER_NAME 16      // default name of a user-defined paper slot
// The fax send sheet's texts, 1770-1789 (at most 50 characters each): the
// addressee's two titles of each choice, then the labels of the two layouts.
#define IDS_FAXSHEET_FIRST 1770
#define IDS_FAXSHEET_LAST 1789
#define IDS_DEFAULT_USER_NAME 5052    // default of the per-user owner names (at most 32 characters)
#define IDS_PCFAX_PHONEBOOK_KEY 9268  // the user's registry sub-key naming the PC-fax phonebook folder (at most 260)
#define IDS_PCFAX_LIBRARY 9270        // the PC-fax library's file name, without its ".DLL"
#define IDS_DEFAULT_FOLDER 9374       // the driver's folder under the common documents
#define IDS_DEFAULT_FOLDER_FORMS 9377 // its sub-folder of form files
#define IDS_DEFAULT_FOLDER_FAVORITES 9378 // its sub-folder of favorites files
#define IDS_DEFAULT_FOLDER_PHONEBOOK 9379 // its sub-folder of the PC-fax phonebook and hand-off files

// Data resources.
#define RT_MRL_GLYPHSET 260   // resource type of glyph sets (FD_GLYPHSET images)
#define IDR_SJIS_GLYPHSET 6   // the glyph set of the double-byte (Shift-JIS) device fonts
