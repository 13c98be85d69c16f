// prsht declarations of the stand-in; filled in as the driver comes to use them.
#pragma once

#include "win32/types.h"
