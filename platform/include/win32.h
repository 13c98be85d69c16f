// The one include of all driver code: Windows types and the functions of the
// platform stand-in (our own declarations, grouped as Windows groups them).
#pragma once

#include "win32/types.h"
#include "win32/errors.h"
#include "win32/kernel.h"
#include "win32/crt.h"
#include "win32/registry.h"
#include "win32/gdi.h"
#include "win32/spooler.h"
#include "win32/ddi.h"
#include "win32/user.h"
#include "win32/comctl.h"
#include "win32/prsht.h"
#include "win32/compstui.h"
#include "win32/commdlg.h"
#include "win32/shell.h"
