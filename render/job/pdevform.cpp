// Paper and form lookup for the PDEV.
#include "pdevform.h"

#include "pdev.h"

int SetFormMetrics(PDEV* pdev) { return pdev ? 0 : 0; }
