// A library for the loader tests: one entry that tells which build of it was loaded.
extern "C" int corvanite_probe_answer() {
    return PROBE_ANSWER;
}
