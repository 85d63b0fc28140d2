// The only source of the targets that own a shared precompiled header (cmake/DorvTargets.cmake):
// the header is compiled for the target's flags, and every other target reuses it.
