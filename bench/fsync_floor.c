/* SPDX-FileCopyrightText: The zeph authors */
/* SPDX-License-Identifier: Apache-2.0 */
/*
 * fsync_floor FILE COUNT: the floor of a durable definition, one 64-byte
 * record appended to FILE and fsync'd, COUNT times; prints the seconds one
 * append costs (the median of the COUNT). FILE is removed after.
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int Less(const void *a, const void *b) {
    double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: fsync_floor FILE COUNT\n");
        return 2;
    }
    long count = strtol(argv[2], NULL, 10);
    if (count < 1 || count > 100000) {
        fprintf(stderr, "fsync_floor: COUNT must be 1 to 100000\n");
        return 2;
    }
    int fd = open(argv[1], O_WRONLY | O_CREAT | O_APPEND | O_EXCL, 0600);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    double *t = malloc(sizeof *t * (size_t)count);
    if (!t) return 1;
    char record[64];
    memset(record, 'x', sizeof record - 1);
    record[sizeof record - 1] = '\n';
    for (long i = 0; i < count; i++) {
        struct timespec a, b;
        clock_gettime(CLOCK_MONOTONIC, &a);
        if (write(fd, record, sizeof record) != (ssize_t)sizeof record || fsync(fd) != 0) {
            perror(argv[1]);
            return 1;
        }
        clock_gettime(CLOCK_MONOTONIC, &b);
        t[i] = (double)(b.tv_sec - a.tv_sec) + (double)(b.tv_nsec - a.tv_nsec) / 1e9;
    }
    close(fd);
    unlink(argv[1]);
    qsort(t, (size_t)count, sizeof *t, Less);
    printf("%.9f\n", t[count / 2]);
    free(t);
    return 0;
}
