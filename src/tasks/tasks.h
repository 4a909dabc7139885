// The task model and its storage: the task record, the task list, the task
// file and the one-time conversion of the older binary task file.
#pragma once

#include "tasks/arh_list.h"
#include "tasks/arh_record.h"
#include "tasks/old_task_file.h"
#include "tasks/password_scramble.h"
#include "tasks/protected_text.h"
#include "tasks/task_file.h"
