/*
 * lu_store.h - the node's LU definitions in <home>/state/local_lus and
 * partner_lus. Internal to the stand-in node.
 *
 * A name may be defined once, with one alias, and an alias belongs to one
 * name; defining a name again with the same alias is accepted and takes
 * the definition's other fields.
 */
#ifndef ZEPH_STANDIN_LU_STORE_H
#define ZEPH_STANDIN_LU_STORE_H

#include "standin/node_home.h"

/* NODE_HOME_OK, NODE_HOME_ALIAS_IN_USE, NODE_HOME_NAME_DEFINED, or an
   error of the state files. */
int DefineLocalLu(const char *home, const NODE_LOCAL_LU *lu);
int DefinePartnerLu(const char *home, const NODE_PARTNER_LU *lu);

#endif /* ZEPH_STANDIN_LU_STORE_H */
