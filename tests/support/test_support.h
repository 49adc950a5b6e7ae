#pragma once
// Everything the test support library offers, in one include:
//
//   support/temp_program_dir.h  TempProgramDir, TempProgramDirTest
//       a fresh directory that is the current directory while a test runs
//   support/loopback_server.h   LoopbackServer
//       cpp-httplib on 127.0.0.1, handlers by path, every request recorded
//   support/raw_http_server.h   RawHttpServer
//       a socket server that records the exact request bytes and answers
//       with exact response bytes, or never answers
//   support/read_only_path.h    ReadOnlyPath
//       a file or directory that refuses writes, also to root
//   support/fake_clock.h        FakeClock
//       a settable Clock

#include "support/fake_clock.h"
#include "support/loopback_server.h"
#include "support/raw_http_server.h"
#include "support/read_only_path.h"
#include "support/temp_program_dir.h"
