// The backup engine: one run of one task on its worker thread, from its run
// conditions to the hand-over of the result to the main thread.
#pragma once
