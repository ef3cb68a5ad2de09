/*
 * config_path.h - paths of the files in the configuration directory.
 */
#ifndef ZEPH_CONFIG_PATH_H
#define ZEPH_CONFIG_PATH_H

#include <stddef.h>

/* Forms dir + '/' + name + ext into out (size bytes). 0 done; 1 when the
   path does not fit, in which case out is left as it was: no path is ever
   cut. */
int FormConfigPath(char *out, size_t size, const char *dir, const char *name, const char *ext);

#endif /* ZEPH_CONFIG_PATH_H */
