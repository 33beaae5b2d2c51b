/* A library named like the engine, planted in the folder the program starts from: loading it at all
   runs its start-up code, which leaves a mark file where ORV_EVIL_MARK says. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void LeaveMark(void)
{
    const char *mark = getenv("ORV_EVIL_MARK");
    if (mark) {
        FILE *f = fopen(mark, "w");
        if (f)
            fclose(f);
    }
}
