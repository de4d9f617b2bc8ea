/* A front end that holds fontconfig through its toolkit, as GTK's do, and
 * scans through the backend in between: a face matched before the backend is
 * loaded is kept until the program's own exit, which matches again and ends
 * with FcFini, so that anything the backend left of fontconfig, or any FcFini
 * of its own, fails fontconfig's final check and aborts the program.
 * Usage: fontconfig_guest LIBSANE_QM5 (the environment chooses the caches). */
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <sane/sane.h>
#include <stdio.h>
#include <stdlib.h>

static FcPattern* held;

static FcPattern* matchSans(void) {
    FcPattern* pattern = FcNameParse((const FcChar8*)"sans-serif");
    FcResult result;
    FcConfigSubstitute(NULL, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcPattern* found = FcFontMatch(NULL, pattern, &result);
    FcPatternDestroy(pattern);
    return found;
}

static void finish(void) {
    FcPattern* again = matchSans();
    if (!again) {
        fprintf(stderr, "no face matched after the backend's exit\n");
        _Exit(1);
    }
    FcPatternDestroy(again);
    FcPatternDestroy(held);
    FcFini();
}


typedef SANE_Status (*Init)(SANE_Int*, SANE_Auth_Callback);
typedef void (*Exit)(void);
typedef SANE_Status (*Open)(SANE_String_Const, SANE_Handle*);
typedef void (*Close)(SANE_Handle);
typedef SANE_Status (*Start)(SANE_Handle);
typedef SANE_Status (*Read)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*);
typedef void (*Cancel)(SANE_Handle);

static int failed(const char* what, SANE_Status status) {
    fprintf(stderr, "%s: status %d\n", what, (int)status);
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 2) return fprintf(stderr, "usage: fontconfig_guest LIBSANE_QM5\n"), 2;
    if (!FcInit() || !(held = matchSans())) return fprintf(stderr, "fontconfig has no sans face\n"), 1;
    atexit(finish);

    void* backend = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!backend) return fprintf(stderr, "%s\n", dlerror()), 1;
    Init init = (Init)dlsym(backend, "sane_qm5_init");
    Exit end = (Exit)dlsym(backend, "sane_qm5_exit");
    Open open = (Open)dlsym(backend, "sane_qm5_open");
    Close close = (Close)dlsym(backend, "sane_qm5_close");
    Start start = (Start)dlsym(backend, "sane_qm5_start");
    Read read = (Read)dlsym(backend, "sane_qm5_read");
    Cancel cancel = (Cancel)dlsym(backend, "sane_qm5_cancel");
    if (!init || !end || !open || !close || !start || !read || !cancel)
        return fprintf(stderr, "the backend lacks an entry point\n"), 1;

    SANE_Status status = init(NULL, NULL);
    if (status != SANE_STATUS_GOOD) return failed("sane_init", status);
    SANE_Handle handle;
    if ((status = open("", &handle)) != SANE_STATUS_GOOD) return failed("sane_open", status);
    if ((status = start(handle)) != SANE_STATUS_GOOD) return failed("sane_start", status);
    static SANE_Byte buffer[65536];
    long total = 0;
    SANE_Int length;
    while ((status = read(handle, buffer, sizeof buffer, &length)) == SANE_STATUS_GOOD) total += length;
    if (status != SANE_STATUS_EOF || total == 0) return failed("sane_read", status);
    cancel(handle);
    close(handle);
    end();
    printf("%ld bytes\n", total);
    return 0;
}
