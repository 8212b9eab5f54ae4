// A library for the loader tests: one entry that tells which build of it was loaded. The
// unresolved build also refers to a function that no library defines, which a loader binding
// every reference at load time refuses.
extern "C" int corvanite_probe_answer() {
    return PROBE_ANSWER;
}

#ifdef PROBE_UNRESOLVED
extern "C" int corvanite_probe_missing();

extern "C" int corvanite_probe_unresolved() {
    return corvanite_probe_missing();
}
#endif
