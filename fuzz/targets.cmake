# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# The fuzz targets and their sources; read by fuzz/CMakeLists.txt (libFuzzer
# builds) and by tests/hardening/CMakeLists.txt (which replays each target's
# corpus under the ordinary builds). A target's corpus is fuzz/corpus/<name>.
set(ZEPH_FUZZ_TARGETS names lu_verbs start_verb parse_read parse_rewrite profile trace_format state_file)
set(ZEPH_FUZZ_SOURCES_names names_fuzz.cpp)
set(ZEPH_FUZZ_SOURCES_lu_verbs lu_verbs_fuzz.cpp)

set(ZEPH_FUZZ_SOURCES_start_verb start_verb_fuzz.cpp)
set(ZEPH_FUZZ_SOURCES_parse_read parse_read_fuzz.cpp)
set(ZEPH_FUZZ_SOURCES_parse_rewrite parse_rewrite_fuzz.cpp)
set(ZEPH_FUZZ_SOURCES_profile profile_fuzz.cpp)
set(ZEPH_FUZZ_SOURCES_trace_format trace_format_fuzz.cpp)
# zephctl's check of a state file, with the sources it needs; it also links
# yaml-cpp (ZEPH_FUZZ_LIBS_<name>: packages found by the including file).
set(ZEPH_FUZZ_SOURCES_state_file state_file_fuzz.cpp ../tools/zephctl/apply_file.cpp
  ../tools/zephctl/apply_block.cpp ../tools/zephctl/state_tree.cpp ../tools/zephctl/apply_fields.cpp
  ../tools/zephctl/block_fields.cpp ../tools/zephctl/field_table.cpp
  ../tools/zephctl/command_words.cpp)
set(ZEPH_FUZZ_LIBS_state_file yaml-cpp nlohmann_json::nlohmann_json)
