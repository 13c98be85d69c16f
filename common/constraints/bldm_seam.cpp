// No document-monitor client: jobs print without registration.
#include "bldm_seam.h"

int bldm_IsValid(void) { return 0; }
