/* SPDX-FileCopyrightText: The zeph authors */
/* SPDX-License-Identifier: Apache-2.0 */
/* A plugin of another user: loading it is the fault, so it says so at
   once, by ending the process that loaded it with status 3. */
#include <unistd.h>

__attribute__((constructor)) static void SayLoaded(void) {
    _exit(3);
}
