/*
 * Tests the SID, ACL and security descriptor calls byte for byte, together with the error codes
 * they set on bad input. Admins and Everyone allocate SIDs with AllocateAndInitializeSid, and each
 * test frees them with FreeSid. The ACL tests build ACLs in std::vector buffers sized by hand and
 * check the exact bytes written. The descriptor test builds an absolute descriptor and reads it
 * back through the getters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plat/security.h"
#include "win/kernel.h"
#include "win/security.h"

namespace {

// Returns S-1-5-32-544. On failure EXPECT_TRUE records the error and the result is nullptr.
PSID Admins() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID sid = nullptr;
  EXPECT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                       0, &sid));
  return sid;
}

// Returns S-1-1-0: one subauthority, so 12 bytes.
PSID Everyone() {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID sid = nullptr;
  EXPECT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &sid));
  return sid;
}

TEST(SecuritySid, ByteLayoutAndText) {
  PSID sid = Admins();
  ASSERT_NE(sid, nullptr);
  // Revision 1, two subauthorities, a 6-byte big-endian authority of 5, then 32 and 544 (0x220) as
  // little-endian DWORDs: 8 + 2*4 = 16 bytes.
  const BYTE expect[] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0};
  EXPECT_EQ(GetLengthSid(sid), sizeof expect);
  EXPECT_EQ(std::memcmp(sid, expect, sizeof expect), 0);
  EXPECT_TRUE(IsValidSid(sid));
  EXPECT_EQ(plat::SidToString(sid), "S-1-5-32-544");
  EXPECT_EQ(*GetSidSubAuthorityCount(sid), 2);
  EXPECT_EQ(*GetSidSubAuthority(sid, 1), 544u);
  LPWSTR text = nullptr;
  // The text is allocated by the call and released with LocalFree below.
  ASSERT_TRUE(ConvertSidToStringSidW(sid, &text));
  EXPECT_EQ(std::u16string(text), u"S-1-5-32-544");
  LocalFree(text);

  PSID world = Everyone();
  EXPECT_EQ(GetLengthSid(world), 12u);
  EXPECT_EQ(plat::SidToString(world), "S-1-1-0");
  EXPECT_FALSE(EqualSid(sid, world));
  BYTE copy[16];
  // One byte short of the 16-byte SID, so CopySid fails and copies nothing usable.
  EXPECT_FALSE(CopySid(15, copy, sid));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(CopySid(sizeof copy, copy, sid));
  EXPECT_TRUE(EqualSid(copy, sid));
  // FreeSid returns nullptr on success.
  EXPECT_EQ(FreeSid(sid), nullptr);
  FreeSid(world);

  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID tooMany = nullptr;
  // More than eight subauthorities are rejected, and the output stays null.
  EXPECT_FALSE(AllocateAndInitializeSid(&nt, 9, 0, 0, 0, 0, 0, 0, 0, 0, &tooMany));
  EXPECT_EQ(tooMany, nullptr);
  // Revision 2 makes it invalid, so GetLengthSid returns 0 and sets ERROR_INVALID_SID.
  BYTE bad[12] = {2, 1};  // wrong revision
  EXPECT_FALSE(IsValidSid(bad));
  EXPECT_EQ(GetLengthSid(bad), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SID);
}

TEST(SecurityAcl, LayoutOfAnAclWithOneAce) {
  PSID sid = Admins();
  // 16 + 16 = 32 bytes.
  const DWORD size = GetLengthSid(sid) + 16;  // header 8 + ACE 8 + SID
  // Four spare bytes filled with 0xCC act as a guard, checked below.
  std::vector<BYTE> buf(size + 4, 0xCC);
  auto* acl = reinterpret_cast<PACL>(buf.data());
  ASSERT_TRUE(InitializeAcl(acl, size, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, 3, sid));
  // ACL size 32 = 8 header + 24; ACE size 24 = 8 + the 16-byte SID.
  const BYTE expect[] = {
      2, 0, 32, 0, 1, 0, 0, 0,                                   // ACL: revision, size 32, one ACE
      0, 0, 24, 0, 3, 0, 0, 0,                                   // ACE: allowed, no flags, size 24, mask 3
      1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0};  // the SID at SidStart
  ASSERT_EQ(size, sizeof expect);
  EXPECT_EQ(std::memcmp(buf.data(), expect, sizeof expect), 0);
  EXPECT_EQ(buf[size], 0xCC);  // nothing written past the ACL
  EXPECT_TRUE(IsValidAcl(acl));
  // Full now.
  EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, 1, sid));
  EXPECT_EQ(GetLastError(), ERROR_ALLOTTED_SPACE_EXCEEDED);
  EXPECT_EQ(acl->AceCount, 1);
  LPVOID ace = nullptr;
  ASSERT_TRUE(GetAce(acl, 0, &ace));
  EXPECT_EQ(static_cast<ACCESS_ALLOWED_ACE*>(ace)->Mask, 3u);
  EXPECT_TRUE(EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, sid));
  // Index 1 is past AceCount, so GetAce fails.
  EXPECT_FALSE(GetAce(acl, 1, &ace));
  FreeSid(sid);
}

TEST(SecurityAcl, InheritableAceAndArgumentErrors) {
  PSID world = Everyone();
  // 12 + 16 = 28 bytes, room for one Everyone ACE.
  std::vector<BYTE> buf(GetLengthSid(world) + 8 + 8);
  auto* acl = reinterpret_cast<PACL>(buf.data());
  ASSERT_TRUE(InitializeAcl(acl, static_cast<DWORD>(buf.size()), ACL_REVISION));
  // A flag outside the accepted set fails with ERROR_INVALID_FLAGS and adds no ACE.
  EXPECT_FALSE(AddAccessAllowedAceEx(acl, ACL_REVISION, 0x40, FILE_ALL_ACCESS, world));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                                    world));
  EXPECT_EQ(buf[8 + 1], 3);  // ACE flags
  // ACE size 20 = 8 + the 12-byte SID.
  EXPECT_EQ(buf[8 + 2], 20);
  DWORD mask;
  // The mask sits at offset 12, after the 8-byte ACL header and the 4-byte ACE header. memcpy
  // avoids an unaligned read.
  std::memcpy(&mask, &buf[12], 4);
  EXPECT_EQ(mask, 0x1F01FFu);

  BYTE small[8];
  // 7 bytes cannot hold the 8-byte header.
  EXPECT_FALSE(InitializeAcl(reinterpret_cast<PACL>(small), 7, ACL_REVISION));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Revision 1 is refused with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(InitializeAcl(reinterpret_cast<PACL>(small), 8, 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  ASSERT_TRUE(InitializeAcl(reinterpret_cast<PACL>(small), 8, ACL_REVISION));
  // An 8-byte ACL has no room past its header.
  EXPECT_FALSE(AddAccessAllowedAce(reinterpret_cast<PACL>(small), ACL_REVISION, 1, world));
  EXPECT_EQ(GetLastError(), ERROR_ALLOTTED_SPACE_EXCEEDED);
  // Revision 9 makes the SID invalid.
  BYTE badSid[12] = {9};
  EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, 1, badSid));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SID);
  // An ACL whose ACE runs past its size is not valid.
  BYTE broken[16] = {2, 0, 16, 0, 1, 0, 0, 0, 0, 0, 40, 0};
  EXPECT_FALSE(IsValidAcl(reinterpret_cast<PACL>(broken)));
  EXPECT_FALSE(AddAccessAllowedAce(reinterpret_cast<PACL>(broken), ACL_REVISION, 1, world));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ACL);
  FreeSid(world);
}

TEST(SecurityDescriptor, BuildAndRead) {
  SECURITY_DESCRIPTOR sd;
  // Revision 2 is unknown to InitializeSecurityDescriptor.
  EXPECT_FALSE(InitializeSecurityDescriptor(&sd, 2));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_REVISION);
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  EXPECT_TRUE(IsValidSecurityDescriptor(&sd));
  PSID sid = Admins();
  ASSERT_TRUE(SetSecurityDescriptorOwner(&sd, sid, FALSE));
  ASSERT_TRUE(SetSecurityDescriptorGroup(&sd, sid, TRUE));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));
  // The owner was set with defaulted FALSE and adds no flag; the group was set defaulted and the
  // DACL present.
  EXPECT_EQ(sd.Control, SE_DACL_PRESENT | SE_GROUP_DEFAULTED);
  BOOL present = FALSE, defaulted = TRUE;
  // A non-null sentinel, so the test sees the getter overwrite it with the null DACL.
  PACL dacl = reinterpret_cast<PACL>(1);
  ASSERT_TRUE(GetSecurityDescriptorDacl(&sd, &present, &dacl, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_EQ(dacl, nullptr);
  EXPECT_FALSE(defaulted);
  PSID owner = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorOwner(&sd, &owner, &defaulted));
  EXPECT_EQ(owner, sid);
  // The header size plus two copies of the 16-byte SID, one as owner and one as group. The null
  // DACL adds nothing.
  EXPECT_EQ(GetSecurityDescriptorLength(&sd), sizeof(SECURITY_DESCRIPTOR) + 32);
  // A descriptor pointing at a bad DACL is not valid.
  BYTE broken[8] = {9, 0, 8, 0, 0, 0, 0, 0};
  // Setting does not check the ACL; only IsValidSecurityDescriptor finds the bad revision.
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(broken), FALSE));
  EXPECT_FALSE(IsValidSecurityDescriptor(&sd));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SECURITY_DESCR);
  // Present FALSE clears SE_DACL_PRESENT.
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, FALSE, nullptr, FALSE));
  EXPECT_EQ(sd.Control & SE_DACL_PRESENT, 0);
  FreeSid(sid);
}

}  // namespace
