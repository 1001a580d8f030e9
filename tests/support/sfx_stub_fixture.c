/* A small stand-in for the self-extracting stub, for the native tests that only put
   archives behind it: it carries the stub's version strings (resources/sfx_stub.rc)
   and points the user to the tool. The real stub is tools/sfx_stub/sfx_main.cpp. */
#include <stdio.h>

int main(int argc, char** argv) {
    (void)argc;
    fprintf(stderr, "%s holds an archive: unpack it with  archiver extract \"%s\"\n", argv[0], argv[0]);
    return 1;
}
