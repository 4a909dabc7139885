// Scheduling and triggers: planning each task's next run, folder-change
// triggers and the processor-load sampler.
#pragma once
