/*
 * Builds the log's file name from a local time, each field zero-padded so that names sort by time.
 */
#include <cstdio>

#include "app/install/run_log.h"

std::string DefaultLogFileName(int year, int month, int day, int hour, int minute, int second) {
    char name[80];
    std::snprintf(name, sizeof name, "Varnel HTML Editor Setup %04d-%02d-%02d %02d-%02d-%02d.log", year, month, day,
                  hour, minute, second);
    return name;
}
