// Helpers of the hardening tests.
#include "hardening_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "names/names.h"

namespace hardening {

std::string MakeTempDir(const char *tag) {
    std::string tmpl = std::string("/tmp/zeph-hardening-") + tag + "-XXXXXX";
    const char *d = mkdtemp(tmpl.data());
    return d ? d : "";
}

void RemoveTree(const std::string &path) {
    DIR *d = opendir(path.c_str());
    if (d) {
        while (struct dirent *e = readdir(d)) {
            if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
            std::string p = path + "/" + e->d_name;
            struct stat st;
            if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                RemoveTree(p);
            else
                unlink(p.c_str());
        }
        closedir(d);
    }
    rmdir(path.c_str());
}

bool WriteFile(const std::string &path, const std::string &content) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n <= 0) break;
        done += (size_t)n;
    }
    return close(fd) == 0 && done == content.size();
}

std::string ReadFile(const std::string &path, bool *ok) {
    std::string s;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (ok) *ok = fd >= 0;
    if (fd < 0) return s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        s.append(buf, (size_t)n);
    if (n < 0 && ok) *ok = false;
    close(fd);
    return s;
}

std::vector<std::string> ListDir(const std::string &dir) {
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (!d) return names;
    while (struct dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

int CountOpenFds() {
    DIR *d = opendir("/proc/self/fd");
    if (!d) return -1;
    int n = 0;
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n - 1; // the directory's own descriptor
}

void PutEbcdic(unsigned char *field, size_t width, const std::string &ascii) {
    std::string s = Pad(ascii, width);
    Asc2Bcd(field, (const unsigned char *)s.data(), (uint32_t)width);
}

std::string GetAscii(const unsigned char *field, size_t width) {
    std::string s(width, '\0');
    Bcd2Asc((unsigned char *)s.data(), field, (uint32_t)width);
    return s;
}

void PutText(unsigned char *field, size_t width, const std::string &text) {
    memset(field, ' ', width);
    memcpy(field, text.data(), std::min(width, text.size()));
}

DEFINE_LOCAL_LU_ZEPH LocalLuBlock(const std::string &name, const std::string &alias,
                                  const char *mask) {
    DEFINE_LOCAL_LU_ZEPH b;
    memset(&b, 0, sizeof b);
    b.opcode = OP_DEFINE_LOCAL_LU_ZEPH;
    PutEbcdic(b.lu_name, sizeof b.lu_name, name);
    PutText(b.lu_alias, sizeof b.lu_alias, alias);
    memset(b.host_link_name, ' ', sizeof b.host_link_name);
    memset(b.lu_model_name, ' ', sizeof b.lu_model_name);
    b.ip_address_mask = Ip(mask);
    return b;
}

std::vector<unsigned char> PartnerLuBlock(const std::string &fqName, const std::string &hostName,
                                          uint32_t partnerAddr, const char *mask,
                                          const std::string &alias) {
    std::vector<unsigned char> bytes(DEFINE_PARTNER_LU_SIZE(0), 0);
    DEFINE_PARTNER_LU b;
    memset(&b, 0, sizeof b);
    b.opcode = OP_DEFINE_PARTNER_LU;
    PutEbcdic(b.fqplu_name, sizeof b.fqplu_name, fqName);
    PutText(b.plu_alias, sizeof b.plu_alias, alias);
    memset(b.plu_un_name, ' ', sizeof b.plu_un_name);
    memcpy(bytes.data(), &b, sizeof b);
    DEFINE_PARTNER_LU_ZEPH_OVERLAY ov;
    memset(&ov, 0, sizeof ov);
    ov.ip_address_mask = Ip(mask);
    ov.partner_ip_addr = partnerAddr;
    PutText(ov.partner_hostname, sizeof ov.partner_hostname, hostName);
    memcpy(bytes.data() + DEFINE_PARTNER_LU_OVERLAY_OFFSET(0), &ov, sizeof ov);
    return bytes;
}

START_ZEPH StartBlock(const std::string &fqName, const std::string &alias,
                      const std::string &suffix) {
    START_ZEPH b;
    memset(&b, 0, sizeof b);
    b.opcode = OP_START_ZEPH;
    PutEbcdic(b.fqcp_name, sizeof b.fqcp_name, fqName);
    PutText(b.cp_alias, sizeof b.cp_alias, alias);
    PutText(b.domain_name_suffix, sizeof b.domain_name_suffix, suffix);
    b.ip_address_mask = Ip("255.255.255.0");
    return b;
}

DEFINE_PARTNER_LU_ZEPH_OVERLAY *Overlay(std::vector<unsigned char> &block) {
    DEFINE_PARTNER_LU *b = (DEFINE_PARTNER_LU *)block.data();
    return (DEFINE_PARTNER_LU_ZEPH_OVERLAY *)(block.data() + DEFINE_PARTNER_LU_OVERLAY_OFFSET(
                                                                 b->num_of_alt_aliases));
}

} // namespace hardening
