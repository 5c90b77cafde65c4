#!/usr/bin/env bash
# Builds with ThreadSanitizer and runs the tests of the threaded parts (the component, its jobs, the
# engine log, the encoder threads, and several files converting at once through the command line).
# Pass ctest arguments to choose others, e.g. scripts/test-tsan.sh -R Transcode.
# Not part of CI: building and running under ThreadSanitizer takes several minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=(component_test engine_log_test jobs_test encode_pipeline_test job_slots_test cli_jobs_test)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCLIPVANE_TSAN=ON -DCLIPVANE_BUILD_APP=OFF
if [ "$#" -eq 0 ]; then
  cmake --build build-tsan --target "${targets[@]}"
  # The H.264 case and the decoder thread test decode and encode with the codecs' own frame threads,
  # whose hand-offs inside the uninstrumented libraries ThreadSanitizer reports as races; the other
  # cases use one codec thread (and so does the picture decoder beside the encoder threads there).
  # The command-line cases run the instrumented clipvane-cli, which exits with an error on a race.
  set -- -R '^(Component|EngineLogTest|LogList|Cases/HookRangesTest|Timestamp|RecordRulesTest|JobsTest|EncodePipelineTest|PipelinedJobsTest|Profiles/SameOutputTest|JobSlotsTest|CliJobsTest|CliJobsInProcessTest)\.' \
    -E '/H264Aac48k|DecoderThreadsDoNotMoveThePictures'
else
  cmake --build build-tsan
fi
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir build-tsan --output-on-failure -j"$(nproc)" "$@"
