# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# The fuzz targets and their sources; read by fuzz/CMakeLists.txt (libFuzzer
# builds) and by tests/hardening/CMakeLists.txt (which replays each target's
# corpus under the ordinary builds). A target's corpus is fuzz/corpus/<name>.
set(ZEPH_FUZZ_TARGETS names lu_verbs start_verb parse_read parse_rewrite profile trace_format state_file)
set(ZEPH_FUZZ_SOURCES_names names_fuzz.cpp)
set(ZEPH_FUZZ_SOURCES_lu_verbs lu_verbs_fuzz.cpp)

# START_ZEPH against the tests' fake node world (zeph_fake_world, built by
# the including file from tests/support/fake_world.cmake).
set(ZEPH_FUZZ_SOURCES_start_verb start_verb_fuzz.cpp)
set(ZEPH_FUZZ_LIBS_start_verb zeph_fake_world)
set(ZEPH_FUZZ_SOURCES_parse_read parse_read_fuzz.cpp)
set(ZEPH_FUZZ_SOURCES_parse_rewrite parse_rewrite_fuzz.cpp)
set(ZEPH_FUZZ_SOURCES_profile profile_fuzz.cpp)
set(ZEPH_FUZZ_SOURCES_trace_format trace_format_fuzz.cpp)
# zephctl's check of a state file; it links zephctl's code (ZEPH_FUZZ_LIBS_<name>:
# targets made or found by the including file: zephctl_lib, or the fuzz
# build's instrumented copy of it).
set(ZEPH_FUZZ_SOURCES_state_file state_file_fuzz.cpp)
set(ZEPH_FUZZ_LIBS_state_file zephctl_lib)
