// The seam of the document-monitor client: no client is installed, so no
// job is registered and no job id is handed to the job-control head.
#pragma once

// 1 when the document-monitor client can be started; 0 here.
int bldm_IsValid(void);
