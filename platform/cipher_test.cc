/*
 * Checks the cipher calls against a published AES vector and the openssl command line tool, then
 * goes through the error codes. The fixture gives each test a temporary run directory, 16 MiB of
 * simulated physical memory with one 64 KiB buffer in it, and a handle that has no key yet. Tests
 * place input through the buffer's pointer, pass its physical address to the calls and read the
 * result back through the pointer.
 */
#include "platform/cipher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/mpi_sys_calls.h"
#include "platform/physmem.h"

namespace {

class CipherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dspcipherXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("DSPMEDIA_RUN", dir_.c_str(), 1);
    ASSERT_TRUE(plat::PhysCreate(dir_ + "/phys", 16u << 20));
    ASSERT_EQ(plat::PhysAlloc("cipher", 65536, 4096, &phys_), 0);
    // mem_ and phys_ reach the same bytes: what a call writes to phys_ + 16 is read at mem_ + 16.
    mem_ = static_cast<uint8_t*>(plat::PhysToVirt(phys_, 65536));
    ASSERT_NE(mem_, nullptr);
    ASSERT_EQ(HI_MPI_CIPHER_Init(), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_CIPHER_CreateHandle(&h_), HI_SUCCESS);
  }
  void TearDown() override {
    // The handle table belongs to the process, not the fixture, so the handle must be dropped here
    // for the next test to start with an empty table.
    HI_MPI_CIPHER_DeInit();
    plat::MpiClearFailures();
    plat::PhysDetach();
    std::system(("rm -rf " + dir_).c_str());
  }
  // Not part of SetUp, because Refusals first needs the handle without a key.
  void Key(const uint8_t key[16]) {
    CIPHER_CTRL_S c{};
    std::memcpy(c.au8Key, key, 16);
    c.enAlg = CIPHER_ALG_AES;
    c.enWorkMode = CIPHER_WORK_MODE_ECB;
    c.enKeyLen = CIPHER_KEY_AES_128BIT;
    ASSERT_EQ(HI_MPI_CIPHER_ConfigHandle(h_, &c), HI_SUCCESS);
  }
  std::string dir_;
  uint32_t phys_ = 0;
  uint8_t* mem_ = nullptr;
  HI_HANDLE h_ = 0;
};

const uint8_t kFipsKey[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                              0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};

TEST_F(CipherTest, Fips197AppendixC1) {
  Key(kFipsKey);
  const uint8_t pt[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                          0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  const uint8_t ct[16] = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                          0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
  std::memcpy(mem_, pt, 16);
  ASSERT_EQ(HI_MPI_CIPHER_Encrypt(h_, phys_, phys_ + 16, 16), HI_SUCCESS);
  EXPECT_EQ(0, std::memcmp(mem_ + 16, ct, 16));
  // Decrypting into a third block keeps the plaintext at offset 0 for the in-place run that
  // follows.
  ASSERT_EQ(HI_MPI_CIPHER_Decrypt(h_, phys_ + 16, phys_ + 32, 16), HI_SUCCESS);
  EXPECT_EQ(0, std::memcmp(mem_ + 32, pt, 16));
  // In place.
  ASSERT_EQ(HI_MPI_CIPHER_Encrypt(h_, phys_, phys_, 16), HI_SUCCESS);
  EXPECT_EQ(0, std::memcmp(mem_, ct, 16));
}

TEST_F(CipherTest, MatchesOpensslEnc) {
  if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl";
  const uint8_t key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                           0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
  Key(key);
  std::vector<uint8_t> pt(4096);
  // The bytes start 7, 38, 69 and wrap at 256. As 31 is odd they repeat only after 256 bytes, so
  // 16 blocks in a row all differ and a misplaced block shows.
  for (size_t i = 0; i < pt.size(); ++i) pt[i] = static_cast<uint8_t>(i * 31 + 7);
  const std::string in = dir_ + "/pt.bin", out = dir_ + "/ct.bin";
  // The temporary stream closes at the end of the statement, so the file is complete before
  // openssl reads it.
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(pt.data()), pt.size());
  // The hex digits are the key array above. Without -nopad the tool would add a block and give
  // 4112 bytes instead of 4096.
  const std::string cmd = "openssl enc -aes-128-ecb -nopad -K 2b7e151628aed2a6abf7158809cf4f3c -in " +
                          in + " -out " + out;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream f(out, std::ios::binary);
  std::vector<uint8_t> want{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  ASSERT_EQ(want.size(), pt.size());
  std::memcpy(mem_, pt.data(), pt.size());
  ASSERT_EQ(HI_MPI_CIPHER_Encrypt(h_, phys_, phys_ + 8192, 4096), HI_SUCCESS);
  EXPECT_EQ(0, std::memcmp(mem_ + 8192, want.data(), want.size()));
}

// The order of the steps matters: the handle starts without a key, then gets one, is destroyed,
// and finally the whole module is shut down.
TEST_F(CipherTest, Refusals) {
  EXPECT_EQ(HI_MPI_CIPHER_Encrypt(h_, phys_, phys_, 16), HI_ERR_CIPHER_NOT_CONFIGURED);
  Key(kFipsKey);
  EXPECT_EQ(HI_MPI_CIPHER_Encrypt(h_, phys_, phys_, 15), HI_ERR_CIPHER_INVALID_PARA);
  EXPECT_EQ(HI_MPI_CIPHER_Encrypt(h_, phys_, phys_, 0), HI_ERR_CIPHER_INVALID_PARA);
  // 32 bytes from this address run past the end of the 32-bit address space.
  EXPECT_EQ(HI_MPI_CIPHER_Encrypt(h_, 0xFFFFFFF0u, phys_, 32), HI_ERR_CIPHER_INVALID_PARA);
  // The next handle number lies inside the table but was not given out.
  EXPECT_EQ(HI_MPI_CIPHER_Encrypt(h_ + 1, phys_, phys_, 16), HI_ERR_CIPHER_INVALID_HANDLE);
  CIPHER_CTRL_S cbc{};
  cbc.enAlg = CIPHER_ALG_AES;
  // The key length stays 0, which is the 128-bit value, so the mode alone causes the refusal.
  cbc.enWorkMode = CIPHER_WORK_MODE_CBC;
  EXPECT_EQ(HI_MPI_CIPHER_ConfigHandle(h_, &cbc), HI_ERR_CIPHER_UNSUPPORTED);
  // An injected failure is used up by one call: the same call succeeds right after.
  plat::MpiInjectFailure("HI_MPI_CIPHER_Encrypt", HI_ERR_CIPHER_FAILED);
  EXPECT_EQ(HI_MPI_CIPHER_Encrypt(h_, phys_, phys_, 16), HI_ERR_CIPHER_FAILED);
  EXPECT_EQ(HI_MPI_CIPHER_Encrypt(h_, phys_, phys_, 16), HI_SUCCESS);
  EXPECT_EQ(HI_MPI_CIPHER_DestroyHandle(h_), HI_SUCCESS);
  EXPECT_EQ(HI_MPI_CIPHER_Encrypt(h_, phys_, phys_, 16), HI_ERR_CIPHER_INVALID_HANDLE);
  HI_MPI_CIPHER_DeInit();
  HI_HANDLE h2;
  EXPECT_EQ(HI_MPI_CIPHER_CreateHandle(&h2), HI_ERR_CIPHER_NOT_INIT);
}

}  // namespace
