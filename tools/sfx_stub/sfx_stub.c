/* The self-extracting stub that `archiver pack --sfx` puts in front of an archive.
   The archive itself follows the program in the same file; a reader finds it at
   SFXCodeSize + TagInfoSize, the version strings the writer fills in
   (resources/sfx_stub.rc). This stub only points the user to the tool. */
#include <stdio.h>

int main(int argc, char** argv) {
    (void)argc;
    fprintf(stderr, "%s holds an archive: unpack it with  archiver extract \"%s\"\n", argv[0], argv[0]);
    return 1;
}
