// A plug-in for the loader's tests: one entry, whose answer says it was reached.
extern "C" __attribute__((visibility("default"))) int qm5TestPluginAnswer() { return 42; }
