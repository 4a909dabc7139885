// The task model and its storage: the task record, the task list, the task
// file and the one-time conversion of the older binary task file.
#pragma once

#include "tasks/arh_record.h"
