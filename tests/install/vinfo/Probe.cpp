// The library's one function, beside its version attributes.
extern "C" int vinfo_probe() {
    return 1;
}
