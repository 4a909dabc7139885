#include "zip/zip.h"
