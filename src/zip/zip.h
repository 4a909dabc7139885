// The ZIP writer: creates and updates ZIP archives. Depends on zlib and the
// platform seam only, so it can be tested, benchmarked and reused alone.
//
// Entry points: TArhVCLZip / TVCLZip::Zip (vcl_zip.h), whose run goes
// through the stages listed in zip_run.h, each in a file of its own; the
// central directory reader ReadZipDirectory / ParseZipDirectory
// (zip_format.h); the writing stages (zip_stream.h); WinZip AES both ways
// (zip_aes.h); the helper threads' read-ahead and piece compression
// (zip_reads.h, zip_deflate.h).
#pragma once

#include "zip/vcl_zip.h"
#include "zip/zip_aes.h"
#include "zip/zip_errors.h"
#include "zip/zip_format.h"
#include "zip/zip_stream.h"
#include "zip/zip_text.h"
