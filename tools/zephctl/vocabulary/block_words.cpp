// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The rows of the three blocks' fields: the start command's from the
// keyword table and start_options.cpp, the define commands' here.
#include "tools/zephctl/vocabulary/block_words.h"

#include <span>
#include <stdexcept>

#include "api/tool_door.h"
#include "tools/zephctl/vocabulary/start_options.h"

namespace zephctl {

namespace {

using S = OptionShape;

// A row whose absent value is what says: the help says so, and so does the
// form's hint.
OptionRow Absent(OptionRow row, const std::string &what) {
    // The row is taken by value, so a row can be wrapped right inside a list of rows. With what
    // "the LU name", the help ends in "; absent: the LU name" and the hint reads "Empty: the LU
    // name".
    row.help += "; absent: " + what;
    row.defaultText = "Empty: " + what;
    return row;
}

// A value of the kind the field takes, for the message that refuses one.
std::string ExampleFor(const START_FIELD &row) {
    // The example is also handed to FitsField by way of the row, so it has to fit the field
    // itself: CPALIAS1 is exactly 8 bytes, the limit tested here.
    if (row.kind == START_FIELD_FQ_NAME) return "NETA.CP***";
    if (row.width <= 8) return "CPALIAS1";
    return "sna.example.org";
}

// The option of a response-file field. The control-point name is the one
// field START_ZEPH cannot do without.
OptionRow RowOf(const START_FIELD &row, const FieldOption &option) {
    // Timers return early: they need no example, and both an absent value and an explicit 0 mean
    // the table's default, which the help names.
    if (row.kind == START_FIELD_TIMER) {
        OptionRow r{row.name, option.option, S::Timer,
                    std::string(option.help) + " in seconds; 0 or absent: the library's default (" +
                        std::to_string(row.defaultValue) + ")",
                    option.argName};
        // Stored as a JSON number, unlike defaultText, which carries the same default as a
        // sentence for people.
        r.fill = row.defaultValue;
        r.defaultText = "Empty or 0: " + std::to_string(row.defaultValue);
        return r;
    }
    // Shape Name is what makes FieldValues::Add mark the option as required; the other fields
    // become Text and may be left out.
    OptionRow r{row.name,    option.option,  row.kind == START_FIELD_FQ_NAME ? S::Name : S::Text,
                option.help, option.argName, ExampleFor(row)};
    if (option.absent) r = Absent(r, option.absent);
    // This runs after Absent, so when a field has both, the help keeps its "absent" clause while
    // the hint is replaced by the concrete fill value.
    if (option.fill) {
        r.fill = option.fill();
        r.defaultText = std::string("Empty: ") + option.fill();
    }
    return r;
}

} // namespace

// Rows follow the keyword table's order and end with the two fields that no keyword maps to,
// whereas StartZephFields sorts by offset. The two lists therefore have to be matched by field
// name, never by index. The key has a field but no row.
BlockWords StartWords() {
    BlockWords w{"START_ZEPH", "start", "node", StartZephFields(), {}};
    size_t count = 0;
    // The table carries no end mark; its length comes back through count, which must be set before
    // the span is built.
    const START_FIELD *rows = StartRequestFields(&count);
    for (const START_FIELD &row : std::span(rows, count)) {
        // A new field of the response file needs its option too
        // (start_options.cpp); main reports this as zephctl's own fault.
        const FieldOption *option = StartFieldOption(row.name);
        if (!option)
            throw std::logic_error(std::string("no start option for the field ") + row.name);
        w.rows.push_back(RowOf(row, *option));
    }
    OptionRow mask{"ip_address_mask", "-m,--mask", S::Mask,
                   "Address mask for the wildcards, dotted or as a prefix length (/24); its 0 "
                   "bits are the host bits that fill them",
                   "MASK"};
    mask.defaultText = "Empty: 0.0.0.0, the whole address";
    w.rows.push_back(mask);
    w.rows.push_back({"update_cfg_file", "--update-cfg-file", S::Byte,
                      "The block's update_cfg_file byte (0-255), carried unchanged"});
    return w;
}

// Each field of DefineLocalLuFields except the key has its row here, tied to it by the name string
// alone. A misspelt name compiles and shows up only when FieldOfRow throws.
BlockWords LocalLuWords() {
    OptionRow mask{"ip_address_mask", "-m,--mask", S::Mask,
                   "Address mask for the wildcards, dotted or as a prefix length (/24)", "MASK"};
    mask.defaultText = "Empty: 0.0.0.0, the whole address";
    // Where a row gives nullptr before its example, that is argName: CLI11 keeps its own type
    // name, and the example lands in the right member.
    return {"DEFINE_LOCAL_LU_ZEPH",
            "define-local-lu",
            "local_lus",
            DefineLocalLuFields(),
            {
                {"lu_name", "-n,--lu-name", S::Name,
                 "LU name, up to 8 bytes; may hold '*' wildcards (not first)", "NAME", "LU***"},
                Absent({"lu_alias", "-a,--lu-alias", S::Text, "LU alias, up to 8 bytes", "ALIAS",
                        "LUALIAS1"},
                       "the LU name"),
                mask,
                {"nau_address", "--nau-address", S::Byte, "Node's nau_address byte (0-255)"},
                {"external_support", "--external-support", S::Byte,
                 "Node's external_support byte (0-255)"},
                {"host_link_name", "--host-link-name", S::Text,
                 "Node's host_link_name, up to 8 bytes", nullptr, "HOSTLINK"},
                {"lu_model_name", "--lu-model-name", S::Text, "Node's lu_model_name, up to 7 bytes",
                 nullptr, "MODEL01"},
                {"register_to_dns", "--register-to-dns", S::Byte,
                 "Node's register_to_dns byte (0-255)"},
            }};
}

// The field list is built for one alternate alias, so that alt_alias[0] can stand for the list.
// Its offsets after the aliases hold only for a block with exactly one; to write a real block,
// call DefinePartnerLuFields with that block's count.
BlockWords PartnerLuWords() {
    OptionRow mask{"ip_address_mask", "-m,--mask", S::Mask,
                   "Address mask for the wildcards, applied to the partner's address; dotted or as "
                   "a prefix length (/16)",
                   "MASK"};
    mask.defaultText = "Empty: 0.0.0.0, the whole address";
    OptionRow ip{"partner_ip_addr", "--partner-ip", S::Address,
                 "Partner's IPv4 address, used when no host name is given; 0.0.0.0: none",
                 "A.B.C.D"};
    ip.defaultText = "Empty: none";
    OptionRow routing{"default_routing_preference", "--default-routing-preference", S::Byte,
                      "default_routing_preference byte (0-255); the library always sends 1"};
    // This only informs the readers of the rows. FieldValues does not look at fill, so it does not
    // put this 1 into the block.
    routing.fill = 1;
    routing.defaultText = "Always 1: the library sends 1";
    // The last row has a null option because the count follows from the list. It is kept so that
    // RowOfField finds a row for that field, but it must not be passed to FieldValues::Add, which
    // needs an option string.
    return {
        "DEFINE_PARTNER_LU",
        "define-partner-lu",
        "partner_lus",
        DefinePartnerLuFields(1),
        {
            {"fqplu_name", "-n,--fqplu-name", S::Name,
             "Fully qualified partner LU name NETID.NAME, up to 17 bytes; the name part may "
             "hold '*' wildcards (not first)",
             "NAME", "NETA.PL**"},
            Absent({"plu_alias", "-a,--plu-alias", S::Text, "Partner LU alias, up to 8 bytes",
                    "ALIAS", "PLALIAS1"},
                   "the LU name part"),
            mask,
            {"partner_hostname", "--partner-host", S::Text,
             "Partner's host name, up to 220 bytes, resolved when the name holds wildcards; "
             "takes precedence over --partner-ip",
             "HOST", "partner.example.org"},
            ip,
            {"alt_alias", "--alt-alias", S::List,
             "Alternate alias, up to 8 bytes; repeat for more (at most 255)", "ALIAS", "ALTALIAS"},
            {"plu_un_name", "--plu-un-name", S::Text, "Node's plu_un_name, up to 8 bytes", nullptr,
             "UNNAME01"},
            {"max_mc_ll_send_size", "--max-mc-ll-send-size", S::Number,
             "Node's max_mc_ll_send_size (0-4294967295)"},
            {"conv_security_ver", "--conv-security-ver", S::Byte,
             "Node's conv_security_ver byte (0-255)"},
            {"parallel_sess_supp", "--parallel-sess-supp", S::Byte,
             "Node's parallel_sess_supp byte (0-255)"},
            routing,
            {"num_of_alt_aliases", nullptr, S::Byte,
             "Number of alternate aliases: how many --alt-alias are given (the length of "
             "alt_aliases in a state file)"},
        }};
}

// The pointer leads into words.rows, so words must outlive it; do not pass a temporary and keep
// the result. The key yields null, as it has no row.
const OptionRow *RowOfField(const BlockWords &words, const std::string &field) {
    // rfind with position 0 tests only the start of the name: alt_alias[3] becomes alt_alias,
    // while num_of_alt_aliases stays as it is.
    const std::string name = field.rfind("alt_alias[", 0) == 0 ? "alt_alias" : field;
    for (const OptionRow &row : words.rows)
        if (name == row.field) return &row;
    return nullptr;
}

// All alternate aliases give the same key, so a caller that walks the fields meets alt_aliases
// once per alias. The key of the block is recognised by its kind, not by its name.
std::string StateKeyOf(const FieldInfo &f) {
    if (f.kind == FieldKind::Secret || f.name == "num_of_alt_aliases") return "";
    if (f.name.rfind("alt_alias[", 0) == 0) return stateAltAliasesKey;
    return f.name;
}

} // namespace zephctl
