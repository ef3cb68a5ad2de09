// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * QVNCODES.h - the return codes that the stand-in node's APPC entry writes
 * into the blocks of DEFINE_LOCAL_LU_ZEPH and DEFINE_PARTNER_LU once they
 * have passed the library's own checks. The library passes them to the
 * caller unchanged. Each code is a (primary_rc, secondary_rc) pair.
 * Installed beside ZEPHAPI.h; includes nothing; usable from C11 and C++.
 */
#ifndef QVNCODES_H
#define QVNCODES_H

/* The definition was made, or it repeats an existing one exactly. */
#define QVN_PRC_OK 0x0000u
#define QVN_SRC_OK 0x00000000u

/* The block holds something the node cannot define; nothing was recorded. */
#define QVN_PRC_PARAMETER_CHECK 0x0001u
/* lu_name is no LU name the node can define: all blank, a '*' wildcard
   left in it, or a character that is not a name character. */
#define QVN_SRC_INVALID_LU_NAME 0x00010001u
/* fqplu_name is not NETID.NAME, or holds a '*' wildcard. */
#define QVN_SRC_INVALID_FQ_NAME 0x00010002u
/* The alias is empty, or an alias or alternate alias holds a byte that is
   not printable ASCII. */
#define QVN_SRC_INVALID_ALIAS 0x00010003u
/* An alternate alias of a partner LU is the LU's own alias. */
#define QVN_SRC_ALT_ALIAS_IS_ALIAS 0x00010004u

/* The definition conflicts with one the node already has; nothing changed. */
#define QVN_PRC_STATE_CHECK 0x0002u
/* The alias is already defined for another name (for a partner LU: the
   alias or an alternate alias of another partner LU). */
#define QVN_SRC_ALIAS_IN_USE 0x00020001u
/* The name is already defined with another alias. */
#define QVN_SRC_NAME_DEFINED 0x00020002u
/* An alternate alias is already the alias or an alternate alias of another
   partner LU (a partner LU's alias that is another's alternate alias is
   QVN_SRC_ALIAS_IN_USE). */
#define QVN_SRC_ALT_ALIAS_IN_USE 0x00020003u

/* The node could not do the verb; nothing was recorded. */
#define QVN_PRC_NODE_FAILURE 0x0003u
/* No node home: no QV.INI in the directories of DPATH. */
#define QVN_SRC_NO_NODE_HOME 0x00030001u
/* The node's state files could not be read or written, are not in the
   node's format, or stayed locked by another process. */
#define QVN_SRC_STATE_ERROR 0x00030002u

/* The opcode is none of the node's verbs; the block is otherwise unchanged. */
#define QVN_PRC_INVALID_VERB 0x0004u
#define QVN_SRC_UNKNOWN_OPCODE 0x00040001u

#endif /* QVNCODES_H */
