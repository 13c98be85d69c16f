// Settings by meaning: the DDM ids the driver's code reads, writes or tests,
// named, so that no module uses a bare item number. Values are the stored
// values; where and how wide an item is stored is the catalogue's business
// (dma_catalog.h). Items that no code interprets have no name here; they are
// still catalogued, copied and defaulted like the others.
#pragma once

#include "win32.h"

// ---------------------------------------------------------------- public DEVMODE (block 0)
constexpr WORD DDM_DEVICENAME = 1;        // device name (at most 31 characters)
constexpr WORD DDM_SPECVERSION = 2;       // 0x0401, the only valid value
constexpr WORD DDM_DRIVERVERSION = 3;     // the structure version, 0x5011
constexpr WORD DDM_SIZE = 4;              // public part: 220 (1572 and 212 accepted)
constexpr WORD DDM_DRIVEREXTRA = 5;       // private part: 1352 (10 more with appended application margins)
constexpr WORD DDM_FIELDS = 6;            // DM_* field mask kept in step with the items
constexpr WORD DDM_ORIENTATION = 7;       // 1 portrait, 2 landscape
constexpr WORD DDM_PAPERSIZE = 8;         // paper id of the device description; 256 custom size
constexpr WORD DDM_PAPERLENGTH = 9;       // tenths of a millimetre
constexpr WORD DDM_PAPERWIDTH = 10;       // tenths of a millimetre
constexpr WORD DDM_SCALE = 11;            // per cent
constexpr WORD DDM_COPIES = 12;           // 1 to the device description's maximum
constexpr WORD DDM_DEFAULTSOURCE = 13;    // DMBIN_*; 15 lets input bin DDM_INPUTBIN decide
constexpr WORD DDM_QUALITY_AND_YRES = 14; // print quality in the high word, Y resolution in the low word
constexpr WORD DDM_COLOR = 15;            // 1 when DDM_COLORMODE is 1 and DDM_COLOR_CAPABILITY 1, else 2
constexpr WORD DDM_DUPLEX = 16;           // 1 simplex, 2 long edge, 3 short edge
constexpr WORD DDM_TTOPTION = 17;         // 1-4, kept in step with DDM_FONTSUBST_KIND
constexpr WORD DDM_COLLATE = 18;          // 1 collated
constexpr WORD DDM_FORMNAME = 19;         // form name
constexpr WORD DDM_PRINTQUALITY = 20;     // horizontal resolution, dots per inch
constexpr WORD DDM_YRESOLUTION = 21;      // vertical resolution; 0: as DDM_PRINTQUALITY
constexpr WORD DDM_ICMMETHOD = 22;        // 2 when DDM_COLORMATCHING is 3, else 1
constexpr WORD DDM_ICMINTENT = 23;
constexpr WORD DDM_MEDIATYPE = 24;
constexpr WORD DDM_DITHERTYPE = 25;

// ---------------------------------------------------------------- private part (block 0)
constexpr WORD DDM_PRIV_STRUCTVERSION = 257; // 0x5011
constexpr WORD DDM_PRIV_DRIVERVERSION = 258; // 0x2103
constexpr WORD DDM_MODELNAME = 259;          // must equal the device description's model name
constexpr WORD DDM_BITFLAGS1 = 260;          // the whole word of the bit items 1281-1312
constexpr WORD DDM_BITFLAGS2 = 261;          // the whole word of the bit items 1313-1344
constexpr WORD DDM_OUTPUT_PAPERSIZE = 262;   // output paper id; 267 means as the input paper
constexpr WORD DDM_ZOOM = 263;               // per cent, 25-400 (with DDM_ZOOM_ON)
constexpr WORD DDM_NUP_ORDER = 264;          // N-up page order 0-6
constexpr WORD DDM_INPUTBIN = 265;           // input bin chosen by the driver; 258: take DDM_DEFAULTSOURCE
constexpr WORD DDM_OUTPUTTRAY = 266;         // output tray (13 by default with a finisher)
constexpr WORD DDM_BINDING_POSITION = 267;   // binding-margin position 0-8 on the document; drives DDM_BINDING_EDGE
constexpr WORD DDM_BINDING_WIDTH_FRONT = 268; // tenths of a millimetre
constexpr WORD DDM_BINDING_WIDTH_BACK = 269;  // tenths of a millimetre
constexpr WORD DDM_COLORMODE = 270;          // 0 automatic, 1 black and white, 2 colour, 3 by DDM_AUTOCOLOR_PER_PAGE
constexpr WORD DDM_MODE_271 = 271;           // value 8 makes DDM_COND_1307 available
constexpr WORD DDM_COLORADJ_MASK = 273;      // object groups with a colour adjustment (1, 2, 4 or 7)
// Colour adjustments 274-285: three adjustments, each for all objects and
// for groups 1, 2 and 3 (first id + group).
constexpr WORD DDM_COLORADJ_FIRST = 274;
constexpr WORD DDM_COLORADJ1 = 274;
constexpr WORD DDM_COLORADJ2 = 278;
constexpr WORD DDM_COLORADJ3 = 282;
constexpr WORD DDM_COLORADJ_LAST = 285;
constexpr WORD DDM_COLORENGINE_USE = 291;
constexpr WORD DDM_FONTSUBST_KIND = 292;   // 0 printer fonts, 1 TrueType, 2 substitute device fonts
constexpr WORD DDM_COLORMATCHING = 293;    // 3 refused without colour management; 2 and 4 allow the adjustments
constexpr WORD DDM_NUP_ORIENTATION = 294;  // 0 as DDM_ORIENTATION, 1 portrait, 2 landscape
constexpr WORD DDM_PAGES_PER_SHEET = 295;  // 1, 2, 4, 8, 16, 32
constexpr WORD DDM_POSTER_GRID = 296;      // high byte sheets across, low byte sheets down
constexpr WORD DDM_STAMP_NAME = 297;       // empty: no stamp
constexpr WORD DDM_STAMP_NAME_LIST = 298;  // the same field, as the list form
constexpr WORD DDM_STAMP_TEXT = 299;       // empty: no text stamp
constexpr WORD DDM_STAMP_SETTING = 300;    // kept at offset 200 of the stamp record
constexpr WORD DDM_STAMP_COLOR = 301;      // COLORREF
constexpr WORD DDM_STAMP_FRAME = 302;      // 0 none, 1 rectangle, 2 circle
constexpr WORD DDM_STAMP_POSITION = 303;   // high byte horizontal 1-3, low nibble vertical 1-3
// The stamp font: the LOGFONTW and its fields.
constexpr WORD DDM_STAMP_FONT = 304;
constexpr WORD DDM_STAMP_FONT_FACENAME = 305;
constexpr WORD DDM_STAMP_FONT_HEIGHT = 306;
constexpr WORD DDM_STAMP_FONT_WEIGHT = 307;
constexpr WORD DDM_STAMP_FONT_ITALIC = 308;
constexpr WORD DDM_STAMP_FONT_ESCAPEMENT = 309;
constexpr WORD DDM_STAMP_FONT_ORIENTATION = 310;
constexpr WORD DDM_STAMP_FONT_ANGLE = 311; // escapement and orientation together
constexpr WORD DDM_STAMP_FONT_UNDERLINE = 312;
constexpr WORD DDM_STAMP_FONT_STRIKEOUT = 313;
constexpr WORD DDM_STAMP_FONT_CHARSET = 314;
constexpr WORD DDM_STAMP_FONT_OUTPRECISION = 315;
constexpr WORD DDM_STAMP_FONT_CLIPPRECISION = 316;
constexpr WORD DDM_STAMP_FONT_QUALITY = 317;
constexpr WORD DDM_STAMP_FONT_PITCHANDFAMILY = 318;
constexpr WORD DDM_STAMP_FONT_WIDTH = 319;
constexpr WORD DDM_STAPLE_POSITION = 320;  // 0-11 on the document; drives DDM_STAPLE_EDGE
constexpr WORD DDM_LAYOUT_KIND = 321;      // 1 poster, 2 booklet, other N-up
constexpr WORD DDM_BOOKLET_BINDING = 322;  // 0 and 1
constexpr WORD DDM_SUBBOOKLET_SHEETS = 323; // sheets per sub-booklet (booklet kind 2), at most DDM_SUBBOOKLET_LIMIT
constexpr WORD DDM_BOOKLET_GUTTER = 324;   // tenths of a millimetre (with DDM_BOOKLET_GUTTER_ON)
constexpr WORD DDM_BINDING_EDGE = 325;     // edge of the sheet, 0-4
constexpr WORD DDM_STAPLE_EDGE = 326;      // edge code (257, 514, 771, 1028, 1542)
constexpr WORD DDM_PAPER_COUNTRY = 327;    // default 3 in Letter countries, 8 in A4 countries
constexpr WORD DDM_JOB_IDENTIFIER = 329;   // 8-bit text, sent once in the job-control header, then cleared
constexpr WORD DDM_IMAGE_COMPRESSION = 330;
constexpr WORD DDM_OFFSET_CATCH_TRAY = 331;
constexpr WORD DDM_COVER_MODE = 332;       // 1 first sheet from the cover tray, 2 blank cover sheet
constexpr WORD DDM_COVER_TRAY = 333;
constexpr WORD DDM_JOB_TYPE = 334;         // 0 normal, 1 secure, 2 sample, 3 mailbox, 4 delayed, 5 fax
constexpr WORD DDM_SECURE_DOCNAME_KIND = 335; // 0 the entered DDM_SECURE_DOCNAME, 1 the job's document name
constexpr WORD DDM_FORMREG_JOB = 336;      // 1: a form-registration job
constexpr WORD DDM_FORMREG_NAME = 338;     // form name of a form-registration job
constexpr WORD DDM_FORM_MODE = 339;        // 0 none, 1 form registration, other form overlay
constexpr WORD DDM_FORM_NAME = 340;        // form name for registration or overlay
constexpr WORD DDM_PUNCH_POSITION = 341;   // 0-5 on the document; drives DDM_PUNCH_EDGE
constexpr WORD DDM_PUNCH_EDGE = 344;       // edge code
constexpr WORD DDM_COLOR_CAPABILITY = 345; // partner of DDM_COLORMODE for DDM_COLOR
constexpr WORD DDM_RESOLUTION_SETTING = 346; // reads 0 unless the print quality is 600
constexpr WORD DDM_PATTERN_RESOLUTION = 348; // 150 or 200
// Header/footer positions of user name, account name, document name, page
// number, date and time.
constexpr WORD DDM_HF_POS_USERNAME = 351;
constexpr WORD DDM_HF_POS_ACCOUNT = 352;
constexpr WORD DDM_HF_POS_DOCNAME = 353;
constexpr WORD DDM_HF_POS_PAGENUMBER = 354;
constexpr WORD DDM_HF_POS_DATE = 355;
constexpr WORD DDM_HF_POS_TIME = 356;
// The header/footer font: the LOGFONTW and its fields.
constexpr WORD DDM_HF_FONT = 357;
constexpr WORD DDM_HF_FONT_FACENAME = 358;
constexpr WORD DDM_HF_FONT_HEIGHT = 359;
constexpr WORD DDM_HF_FONT_WEIGHT = 360;
constexpr WORD DDM_HF_FONT_ITALIC = 361;
constexpr WORD DDM_HF_FONT_ESCAPEMENT = 362;
constexpr WORD DDM_HF_FONT_ORIENTATION = 363;
constexpr WORD DDM_HF_FONT_ANGLE = 364; // escapement and orientation together
constexpr WORD DDM_HF_FONT_UNDERLINE = 365;
constexpr WORD DDM_HF_FONT_STRIKEOUT = 366;
constexpr WORD DDM_HF_FONT_CHARSET = 367;
constexpr WORD DDM_HF_FONT_OUTPRECISION = 368;
constexpr WORD DDM_HF_FONT_CLIPPRECISION = 369;
constexpr WORD DDM_HF_FONT_QUALITY = 370;
constexpr WORD DDM_HF_FONT_PITCHANDFAMILY = 371;
constexpr WORD DDM_HF_FONT_WIDTH = 372;
constexpr WORD DDM_HF_COLOR = 373;          // COLORREF
constexpr WORD DDM_NONDEV_FILE = 374;       // path of the non-device data file
constexpr WORD DDM_FAX_COMMAND_FILE_DM = 375; // fax command file given in the DEVMODE: no recipient prompt
constexpr WORD DDM_FAX_SENDSHEET = 376;     // send sheet on
constexpr WORD DDM_FAX_SENDSHEET_KIND = 377; // nonzero: the user's form
constexpr WORD DDM_FAX_ONE_JOB = 379;       // nonzero: all destinations in one job
constexpr WORD DDM_FAX_DESTINATIONS = 380;  // number of fax destinations
constexpr WORD DDM_FAX_MODE = 381;          // 1: send only the send sheet
constexpr WORD DDM_NUP_ALIGNMENT = 382;     // 0-4 (4 centres)
constexpr WORD DDM_EDGE_TO_EDGE = 383;      // margins 0
constexpr WORD DDM_DEVFONT_ID = 384;        // default device font id
constexpr WORD DDM_DEVFONT_SIZE = 385;      // tenths of a point, 50-240
constexpr WORD DDM_FULL_SCALE = 387;        // application margins appended to the DEVMODE
constexpr WORD DDM_BYPASS_PAPER_TYPE = 388;
constexpr WORD DDM_SECOND_SOURCE = 389;     // second input tray
constexpr WORD DDM_COLOR_PRESET = 390;
// Byte lanes of the DWORDs at 356, 360, 364 and 368: three ids per word for
// bytes 0, 1, 2, handed over unshifted (scales; unavailable in grey).
constexpr WORD DDM_SCALE_LANE_FIRST = 392;
constexpr WORD DDM_SCALE_LANE_LAST = 403;
constexpr WORD DDM_INSERT1 = 404;           // insert sheet 1 on
constexpr WORD DDM_INSERT2 = 405;           // insert sheet 2 on; also the back cover
constexpr WORD DDM_INSERT3 = 406;           // insert sheet 3 on; also the blank-sheet insertion
constexpr WORD DDM_INSERT1_TRAY = 407;      // 4: bypass
constexpr WORD DDM_INSERT2_TRAY = 408;      // also the back-cover tray
constexpr WORD DDM_INSERT3_TRAY = 409;      // also the insertion tray
constexpr WORD DDM_INSERT_PAPER1 = 410;     // paper id
constexpr WORD DDM_INSERT_PAPER2 = 411;     // paper id
constexpr WORD DDM_BYPASS_FEED = 412;       // paper orientation in the bypass tray (2: short edge first)
constexpr WORD DDM_TRAY_FEED = 413;         // paper orientation in tray 264 (2: short edge first)
constexpr WORD DDM_MAILBOX_TEXT = 435;
constexpr WORD DDM_ROTATE180 = 437;         // 0 never, 1 landscape pages, 2 portrait pages, 3 always
constexpr WORD DDM_FEED_ORIENTATION = 438;  // for the orientation command and the feed judgement
constexpr WORD DDM_NONDEV_PLACE = 439;      // 1 per user, else in the printer data
constexpr WORD DDM_SLIPSHEET_PRINTED = 441; // slip sheet is a printed copy (with DDM_SLIPSHEETS)
constexpr WORD DDM_OUTPUT_SELECTION = 444;
constexpr WORD DDM_BOOKLET_KIND = 446;      // 0, 1 (sub-booklets of 15 sheets), 2 (of DDM_SUBBOOKLET_SHEETS)
constexpr WORD DDM_DELAYED_HOUR = 451;
constexpr WORD DDM_DELAYED_MINUTE = 452;
constexpr WORD DDM_MONO_ONLY = 454;         // available only in black and white
constexpr WORD DDM_INPUTBIN_LINK = 457;     // links DDM_INPUTBIN with DDM_DEFAULTSOURCE
constexpr WORD DDM_PRINTPOS_KIND = 459;     // 0-2
constexpr WORD DDM_PRINTPOS_X = 460;        // tenths of a millimetre
constexpr WORD DDM_PRINTPOS_Y = 461;        // tenths of a millimetre
constexpr WORD DDM_BITFLAGS3 = 462;         // the whole word of the bit items 1345-1376
constexpr WORD DDM_USER_MARGINS = 463;      // 1: margins from the user's store, else the printer-wide set
constexpr WORD DDM_COLOR_DEPTH = 464;       // 1: full colour

// ---------------------------------------------------------------- DEVMODE bit items (block 0)
constexpr WORD DDM_BITFLAG1_FIRST = 1281; // bits 0-31 of DDM_BITFLAGS1
constexpr WORD DDM_BITFLAG2_FIRST = 1313; // bits 0-31 of DDM_BITFLAGS2
constexpr WORD DDM_BITFLAG3_FIRST = 1345; // bits 0-31 of DDM_BITFLAGS3
constexpr WORD DDM_BITFLAG_LAST = 1376;
constexpr WORD DDM_ZOOM_ON = 1281;
constexpr WORD DDM_BINDING_NARROWS = 1283;   // binding width narrows the printable area instead of moving it
constexpr WORD DDM_INVERTED_BIT = 1284;      // stored inverted: reads 1 when its bit is clear; always hidden
constexpr WORD DDM_POSTER_CROPMARKS = 1285;
constexpr WORD DDM_STAMP_FIRSTPAGE = 1286;   // stamp on the first page only
constexpr WORD DDM_STAMP_TRANSPARENT = 1287;
constexpr WORD DDM_STAMP_PER_SHEET = 1288;   // else per page; tiled over the sheet
constexpr WORD DDM_AUTOCOLOR_PER_PAGE = 1289;
constexpr WORD DDM_OLD_BOOKLET = 1290;       // booklet bit of older layouts
constexpr WORD DDM_BOOKLET_GUTTER_ON = 1291;
constexpr WORD DDM_BOOKLET_GUTTER_NARROWS = 1292; // narrows the half-page area instead of moving it
constexpr WORD DDM_THINLINE_MODE = 1293;
constexpr WORD DDM_SUBPATH_MODE = 1294;
constexpr WORD DDM_FEWCOLOR_COUNTING = 1295;
// Header/footer parts on: user name, account name, document name, page
// number, date, time.
constexpr WORD DDM_HF_USERNAME_ON = 1296;
constexpr WORD DDM_HF_ACCOUNT_ON = 1297;
constexpr WORD DDM_HF_DOCNAME_ON = 1298;
constexpr WORD DDM_HF_PAGENUMBER_ON = 1299;
constexpr WORD DDM_HF_DATE_ON = 1300;
constexpr WORD DDM_HF_TIME_ON = 1301;
// Items available only under conditions on DDM_COLORMODE and DDM_MODE_271.
constexpr WORD DDM_COND_1307 = 1307;
constexpr WORD DDM_COND_1308 = 1308;
constexpr WORD DDM_COND_1311 = 1311;
constexpr WORD DDM_COND_1317 = 1317;
constexpr WORD DDM_COND_1318 = 1318;
constexpr WORD DDM_REVERSE_ORDER = 1312;
constexpr WORD DDM_SLIPSHEETS = 1313;        // with DDM_SLIPSHEET_PRINTED
constexpr WORD DDM_PER_OBJECT_COLORADJ = 1314;
constexpr WORD DDM_TONER_SAVE = 1320;
constexpr WORD DDM_DOCMON_HANDOFF = 1321;    // hand the job to the document monitor
constexpr WORD DDM_APP_ZOOM = 1324;          // DM_SCALE kept in step
constexpr WORD DDM_BOOKLET1_HEADER_AT_END = 1328; // booklet kind 1: job header sent at the job end
constexpr WORD DDM_PAPER_DIMENSIONS = 1331;  // length and width given (DM_PAPERLENGTH, DM_PAPERWIDTH in step)
constexpr WORD DDM_APPLINK_PDL = 1332;       // application-link PDL version
constexpr WORD DDM_JCL_PREPARED = 1333;      // job-control header and monitor data prepared at STARTDOCPOST
constexpr WORD DDM_SKIP_BLANK_PAGES = 1334;
constexpr WORD DDM_TT_AS_BITMAP = 1335;      // TrueType fonts sent as bitmaps
constexpr WORD DDM_SESSION_ERROR_REPORT = 1336; // BeginSession error report 3 (else 0)
constexpr WORD DDM_NUP_FRAME_LINES = 1337;

// ---------------------------------------------------------------- non-device data (block 1)
constexpr WORD DDM_NONDEV_VERSION = 1793;     // 0x5011
constexpr WORD DDM_FAX_COMMAND_FILE = 1799;   // path, written at STARTDOC
constexpr WORD DDM_FAX_DELAYED = 1800;        // delayed fax send on
constexpr WORD DDM_FAX_DELAYED_HOUR = 1801;
constexpr WORD DDM_FAX_DELAYED_MINUTE = 1802;
constexpr WORD DDM_FAX_RESOLUTION = 1803;     // 0 normal, 1 fine, 2 superfine, 3 ultrafine
constexpr WORD DDM_SENDSHEET_LAYOUT = 1804;   // 0 the first tables, other the second
// Send-sheet texts: send number, addressee, addressee title, second title,
// number with prefix.
constexpr WORD DDM_SENDSHEET_SENDNUMBER = 1805;
constexpr WORD DDM_SENDSHEET_ADDRESSEE = 1806;
constexpr WORD DDM_SENDSHEET_ADDRESSEE_TITLE = 1807;
constexpr WORD DDM_SENDSHEET_SECOND_TITLE = 1808;
constexpr WORD DDM_SENDSHEET_PREFIXED_NUMBER = 1809;
// Send-sheet sender texts 1820-1823 (1821 the sender address).
constexpr WORD DDM_SENDSHEET_SENDER_FIRST = 1820;
constexpr WORD DDM_SENDSHEET_SENDER_ADDRESS = 1821;
constexpr WORD DDM_SENDSHEET_SENDER_LAST = 1823;
constexpr WORD DDM_NONDEV_PAPERSIZE = 1824;
constexpr WORD DDM_FORM_PATH = 1829;          // form folder and file, without the extension
constexpr WORD DDM_FAX_FORM_FILE = 1830;      // the user's fax form file
constexpr WORD DDM_SECURE_DOCNAME = 1831;     // document name entered for a secure job
constexpr WORD DDM_INSERT_SHEET_FIRST = 1834; // twenty sheet numbers before which a blank or insert sheet goes
constexpr WORD DDM_INSERT_SHEET_LAST = 1853;
constexpr WORD DDM_PICTURE_STAMP_SCALE = 1856; // tenths of a per cent (1000: own size)
constexpr WORD DDM_PICTURE_STAMP_FILE = 1857;
constexpr WORD DDM_NONDEV_PASSWORD = 1858;    // password item, scrambled
constexpr WORD DDM_FAX_TX_HEADER = 1859;      // 0 off, 1 on
constexpr WORD DDM_FAX_TX_REPORT = 1860;      // 0 off, 1 on error, 2 on
// The accounting hand-off file of the job: the unique number of its
// temporary name ("VQA" prefix) in the driver's PC-fax folder; 0 none.
constexpr WORD DDM_ACCOUNTING_FILE = 1861;

// ---------------------------------------------------------------- printer data (block 2)
// Installed options, one bit each of the option word.
constexpr WORD DDM_OPT_FIRST = 4097;
constexpr WORD DDM_OPT_HIGHCAPACITY_TRAY = 4097;
constexpr WORD DDM_OPT_OFFSET_CATCH_TRAY = 4098;
constexpr WORD DDM_OPT_HARDDISK = 4099;
constexpr WORD DDM_OPT_STAPLER = 4101;
constexpr WORD DDM_OPT_DUPLEX = 4103;
constexpr WORD DDM_OPT_THREE_TRAY = 4106;
constexpr WORD DDM_OPT_LARGE_THREE_TRAY = 4107;
constexpr WORD DDM_OPT_SIDE_TRAY = 4108;
constexpr WORD DDM_OPT_INTERPOSER = 4110;
constexpr WORD DDM_OPT_FAX_LINE_KIT = 4111;
constexpr WORD DDM_OPT_FINISHER = 4116;
constexpr WORD DDM_OPT_FOLD_TRAY = 4121;
constexpr WORD DDM_OPT_BOOKLET_TRAY = 4122;
constexpr WORD DDM_OPT_FAX_KIT = 4125;
constexpr WORD DDM_OPT_GLOSSY = 4127;
constexpr WORD DDM_OPT_LAST = 4128;
constexpr WORD DDM_PD_BITFLAG_FIRST = 4609; // bits 0-31 of the printer-data word at 2988
constexpr WORD DDM_PD_BITFLAG_LAST = 4640;
constexpr WORD DDM_MEMORY = 4355;           // installed memory 0-4
constexpr WORD DDM_PAPER_SERIES = 4356;     // 0 A/B + 13 in, 1 A/B, 2 A/B + 8K/16K, 3 A/B + 13/14 in, 4 inch
constexpr WORD DDM_8K16K_VARIANT = 4358;    // 0 traditional, 1 simplified
constexpr WORD DDM_FIXED_USERNAME = 5121;   // job owner
constexpr WORD DDM_PDL_PICK = 5125;         // with the model family, picks the PDL version
constexpr WORD DDM_FEWCOLOR_LIMIT = 5126;   // limit in the low byte, mode in bits 8-11
constexpr WORD DDM_BILLING_USER_SOURCE = 5127; // user-name source of billing
constexpr WORD DDM_CONFIDENTIAL_USERID = 5129; // secure and sample jobs are refused while empty
constexpr WORD DDM_STAPLE_PUBLISH = 5134;   // 1 (with a finisher): stapling is published
constexpr WORD DDM_MODEL_ID = 5137;
// Fax dialling prefixes and their flags.
constexpr WORD DDM_FAX_PREFIX1 = 5141;
constexpr WORD DDM_FAX_PREFIX1_FLAG = 5142;
constexpr WORD DDM_FAX_PREFIX2 = 5143;
constexpr WORD DDM_FAX_PREFIX2_FLAG = 5144;
constexpr WORD DDM_FAX_NOPREFIX_FLAG = 5145;
constexpr WORD DDM_FAXKIND_HINT = 5147;     // written as a plain value
constexpr WORD DDM_JOAP_TEXT1 = 5148;       // texts written by the JOAP formatter
constexpr WORD DDM_ORIENTATION_BY_COMMENT = 5149;
constexpr WORD DDM_FIXED_USERNAME2 = 5150;  // second fixed user name (authentication mode)
constexpr WORD DDM_JOAP_TEXT2 = 5152;
constexpr WORD DDM_FEWCOLOR_ENABLED = 5153;
constexpr WORD DDM_PUNCH_HOLES = 5154;      // 0 two holes, 1 three holes
constexpr WORD DDM_SUBBOOKLET_LIMIT = 5158; // upper limit of DDM_SUBBOOKLET_SHEETS
// Password items, stored scrambled, in the order of DmaIDs 0x9001-0x9008.
constexpr WORD DDM_PASSWORD1 = 5159;
constexpr WORD DDM_PASSWORD2 = 5160;
constexpr WORD DDM_PASSWORD3 = 5161;
constexpr WORD DDM_PASSWORD4 = 5175;
constexpr WORD DDM_PASSWORD5 = DDM_NONDEV_PASSWORD;
constexpr WORD DDM_PASSWORD6 = 5181;
constexpr WORD DDM_PASSWORD7 = 5182;
constexpr WORD DDM_PASSWORD8 = 5185;
constexpr WORD DDM_ACCOUNT_MODE = 5163;     // 0 billing, 1 authentication
constexpr WORD DDM_ASK_BILLING = 5164;      // ask for the billing details at print time
constexpr WORD DDM_ASK_AUTH = 5165;         // ask for the authentication details at print time
// Texts written by the JBA formatter.
constexpr WORD DDM_JBA_TEXT1 = 5166;
constexpr WORD DDM_JBA_TEXT2 = 5167;
constexpr WORD DDM_ACCOUNT_ID = 5176;
constexpr WORD DDM_JBA_TEXT3 = 5179;
constexpr WORD DDM_JBA_TEXT4 = 5180;
constexpr WORD DDM_AUTH_USERID = 5184;
// Accounting dialog behaviour 5168-5173: remember the billing or
// authentication details, typing concealed.
constexpr WORD DDM_ACCT_DIALOG_FIRST = 5168;
constexpr WORD DDM_ACCT_DIALOG_LAST = 5173;
constexpr WORD DDM_ACCOUNT_OWNER = 5174;    // accounting job owner name
constexpr WORD DDM_AUTH_USER_SOURCE = 5178; // user-name source of authentication mode
constexpr WORD DDM_ACCT_LAST_TAB = 5183;    // 0 billing, 1 authentication
// User-defined paper slots 0-19: width, length (tenths of a millimetre) and
// name of slot i are first id + i.
constexpr WORD DDM_USERPAPER_WIDTH = 5889;
constexpr WORD DDM_USERPAPER_LENGTH = 5909;
constexpr WORD DDM_USERPAPER_NAME = 5929;
constexpr WORD DDM_USERPAPER_SLOTS = 20;
// Input-bin configuration: 15 records of five WORDs; field f of record k is
// DDM_INPUTBIN_CONFIG_FIRST + 15 f + k.
constexpr WORD DDM_INPUTBIN_CONFIG_FIRST = 6145;
constexpr WORD DDM_INPUTBIN_CONFIG_LAST = 6219;
constexpr WORD DDM_DOCMON_AVAILABLE = 8201; // the document monitor serves the printer
constexpr WORD DDM_PD_RECORDSIZE = 8202;    // 4436
constexpr WORD DDM_PD_DRIVERVERSION = 8203; // 0x2103
constexpr WORD DDM_PD_STRUCTVERSION = 8204; // 0x5011
constexpr WORD DDM_PDL_VERSION = 8205;      // device function (PDL) version
constexpr WORD DDM_DEVICE_COLLATION = 8206;
constexpr WORD DDM_COLLATION_GATE = 8211;   // must be 0 for driver collation and the forced single copy

// ---------------------------------------------------------------- ids of no stored item
// Device-description records whose id is the value.
constexpr WORD DDM_DDD_PAPER = 0x8001;
constexpr WORD DDM_DDD_INPUTTRAY = 0x8002;
constexpr WORD DDM_DDD_OUTPUTTRAY = 0x8003;
constexpr WORD DDM_DDD_PAPERTYPE = 0x800B;
// Command hints of the job-control writer.
constexpr WORD DDM_HINT_LOGIN_USER = 8193;
constexpr WORD DDM_HINT_COMPUTER_NAME = 8195;
constexpr WORD DDM_HINT_DELAYED_TIME = 0x8010;
// Stamp-sheet buttons: add, and two that act on the selected stamp.
constexpr WORD DDM_STAMP_BUTTON_ADD = 36865;
constexpr WORD DDM_STAMP_BUTTON_SELECTED1 = 36866;
constexpr WORD DDM_STAMP_BUTTON_SELECTED2 = 36867;
constexpr WORD DDM_FACTORY_FAVORITES = 36888; // list of the factory favourites
