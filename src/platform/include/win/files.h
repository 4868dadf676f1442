// File services of the platform layer: Win32-shaped declarations of our own, written from
// the documented behaviour of the Windows file API (CreateFile, ReadFile, FindFirstFile,
// CopyFile, file mapping, file times, attributes, path queries).
//
// Windows paths are mapped into the system root by plat::MapPath. Attributes that Linux
// does not have (read-only, hidden, system, archive) are kept in a store of the root, and
// the sharing modes of open handles are enforced between handles of this process and of
// other processes that use the same root.
#pragma once

// Exported by the platform library (built with hidden visibility otherwise).
#pragma GCC visibility push(default)

#include "win/errors.h"
#include "win/security.h"
#include "win/sync.h"
#include "win/types.h"

// ---------------------------------------------------------------------------------------
// Access rights. The generic and standard rights (GENERIC_READ, DELETE, READ_CONTROL,
// MAXIMUM_ALLOWED, FILE_ALL_ACCESS...) come from win/security.h, SYNCHRONIZE from
// win/sync.h; the rights specific to files are declared here.
constexpr DWORD STANDARD_RIGHTS_READ = READ_CONTROL;
// All three standard read, write and execute rights are READ_CONTROL, so each of the
// FILE_GENERIC_* masks below carries READ_CONTROL.
constexpr DWORD STANDARD_RIGHTS_WRITE = READ_CONTROL;
constexpr DWORD STANDARD_RIGHTS_EXECUTE = READ_CONTROL;
constexpr DWORD FILE_READ_DATA = 0x0001;
// Rights for files and for directories share bits. The same 0x0001 means read data on a file
// handle and list entries on a directory handle, and the same holds for the 0x0002, 0x0004 and
// 0x0020 pairs below.
constexpr DWORD FILE_LIST_DIRECTORY = 0x0001;
constexpr DWORD FILE_WRITE_DATA = 0x0002;
constexpr DWORD FILE_ADD_FILE = 0x0002;
constexpr DWORD FILE_APPEND_DATA = 0x0004;
constexpr DWORD FILE_ADD_SUBDIRECTORY = 0x0004;
constexpr DWORD FILE_READ_EA = 0x0008;
constexpr DWORD FILE_WRITE_EA = 0x0010;
constexpr DWORD FILE_EXECUTE = 0x0020;
constexpr DWORD FILE_TRAVERSE = 0x0020;
constexpr DWORD FILE_DELETE_CHILD = 0x0040;
constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080;
constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x0100;
// A generic mask is the union of the specific and standard rights it stands for. A handle opened
// with FILE_GENERIC_READ can read data, attributes and extended attributes, and can be waited on.
constexpr DWORD FILE_GENERIC_READ =
    STANDARD_RIGHTS_READ | FILE_READ_DATA | FILE_READ_ATTRIBUTES | FILE_READ_EA | SYNCHRONIZE;
constexpr DWORD FILE_GENERIC_WRITE = STANDARD_RIGHTS_WRITE | FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES |
                                     FILE_WRITE_EA | FILE_APPEND_DATA | SYNCHRONIZE;
constexpr DWORD FILE_GENERIC_EXECUTE = STANDARD_RIGHTS_EXECUTE | FILE_READ_ATTRIBUTES | FILE_EXECUTE | SYNCHRONIZE;
// The nine specific file rights, 0x001 through 0x100, add up to 0x1FF. This check ties the
// FILE_ALL_ACCESS of win/security.h to the bits declared here.
static_assert(FILE_ALL_ACCESS == (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x1FF));

// Sharing modes.
constexpr DWORD FILE_SHARE_READ = 0x1;
// Sharing modes are bits ORed together. A mode of 0 grants no sharing to later opens of the same
// file.
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

// Creation dispositions.
constexpr DWORD CREATE_NEW = 1;
// Dispositions are plain values 1 to 5, not bits, so exactly one of them is passed to CreateFile.
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

// File attributes.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x00000040;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;
constexpr DWORD FILE_ATTRIBUTE_SPARSE_FILE = 0x00000200;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;
constexpr DWORD FILE_ATTRIBUTE_COMPRESSED = 0x00000800;
constexpr DWORD FILE_ATTRIBUTE_OFFLINE = 0x00001000;
constexpr DWORD FILE_ATTRIBUTE_NOT_CONTENT_INDEXED = 0x00002000;
constexpr DWORD FILE_ATTRIBUTE_ENCRYPTED = 0x00004000;
// GetFileAttributes returns this all-ones value on failure, so the result must be compared with it
// before any attribute bit is tested.
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// Flags of CreateFile.
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;
constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000u;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000u;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000u;
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000u;
constexpr DWORD FILE_FLAG_POSIX_SEMANTICS = 0x01000000u;
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000u;
constexpr DWORD FILE_FLAG_OPEN_NO_RECALL = 0x00100000u;

// File pointer, size and type.
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
// When a high part is passed to SetFilePointer, this value is also a valid low 32 bits of a
// position. A caller must then check GetLastError before treating it as failure.
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
// GetFileSize returns only the low 32 bits, so a file whose low part is all ones returns this
// value on success too. GetLastError tells the two cases apart.
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD FILE_TYPE_UNKNOWN = 0x0000;
constexpr DWORD FILE_TYPE_DISK = 0x0001;
constexpr DWORD FILE_TYPE_CHAR = 0x0002;
constexpr DWORD FILE_TYPE_PIPE = 0x0003;
// FILE_TYPE_REMOTE is a separate high bit, set alongside one of the type values above rather than
// replacing it.
constexpr DWORD FILE_TYPE_REMOTE = 0x8000;

// MoveFileEx flags.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x00000002;
constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x00000004;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x00000008;
constexpr DWORD MOVEFILE_CREATE_HARDLINK = 0x00000010;
constexpr DWORD MOVEFILE_FAIL_IF_NOT_TRACKABLE = 0x00000020;

// Page protections (shared with the memory services) and mapping access.
#ifndef KOVA_HAVE_PAGE_PROTECTION
#define KOVA_HAVE_PAGE_PROTECTION 1
// The guard lets whichever header is included first, this one or the memory services, define the
// page protections once for both.
constexpr DWORD PAGE_NOACCESS = 0x01;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD PAGE_WRITECOPY = 0x08;
constexpr DWORD PAGE_EXECUTE = 0x10;
constexpr DWORD PAGE_EXECUTE_READ = 0x20;
constexpr DWORD PAGE_EXECUTE_READWRITE = 0x40;
constexpr DWORD PAGE_EXECUTE_WRITECOPY = 0x80;
#endif
// SEC_* values are ORed into the flProtect argument of CreateFileMappingW together with one PAGE_*
// protection.
constexpr DWORD SEC_IMAGE = 0x01000000;
constexpr DWORD SEC_RESERVE = 0x04000000;
constexpr DWORD SEC_COMMIT = 0x08000000;
constexpr DWORD SEC_NOCACHE = 0x10000000;
// FILE_MAP_* values are the dwDesiredAccess of MapViewOfFile and are separate from the PAGE_*
// protection given to the mapping.
constexpr DWORD FILE_MAP_COPY = 0x0001;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD FILE_MAP_EXECUTE = 0x0020;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// ---------------------------------------------------------------------------------------
// Structures (documented layouts: 4-byte fields, no padding except at the end).

#ifndef KOVA_HAVE_LARGE_INTEGER
#define KOVA_HAVE_LARGE_INTEGER 1
// The two halves of the 64-bit value are reachable as 32-bit parts. On a little-endian target,
// QuadPart 0x100000002 reads as LowPart 2 and HighPart 1.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;
// This is the unsigned form, used where neither half may be negative.
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;
#endif

#ifndef KOVA_HAVE_OVERLAPPED
#define KOVA_HAVE_OVERLAPPED 1
// Only the offset is used: every handle of this platform is synchronous, and an
// OVERLAPPED given to ReadFile/WriteFile names the file offset of the transfer.
struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  union {
    struct {
      // Offset is the low and OffsetHigh the high 32 bits of the file position. Offset 0 with
      // OffsetHigh 1 names byte 4294967296.
      DWORD Offset;
      DWORD OffsetHigh;
    } s;
    PVOID Pointer;
  } u;
  HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;
#endif

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  // The size is split as nFileSizeHigh * 2^32 + nFileSizeLow.
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
using PWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
using PWIN32_FIND_DATAA = WIN32_FIND_DATAA*;
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  // Together, the two index halves with dwVolumeSerialNumber identify a file, so two handles
  // naming the same file can be matched.
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
};
using LPBY_HANDLE_FILE_INFORMATION = BY_HANDLE_FILE_INFORMATION*;

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
using LPWIN32_FILE_ATTRIBUTE_DATA = WIN32_FILE_ATTRIBUTE_DATA*;

// GetFileAttributesExW fills a WIN32_FILE_ATTRIBUTE_DATA at the standard level.
enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0, GetFileExMaxInfoLevel = 1 };

// FILETIME must be 8 bytes for the offsets asserted below to hold.
static_assert(sizeof(FILETIME) == 8);
// The name starts at 44 bytes: 4 for attributes, 3 × 8 for times and 4 × 4 DWORDs. MAX_PATH wide
// characters then end at 564, and 14 more (28 bytes) give 592.
static_assert(sizeof(WIN32_FIND_DATAW) == 592);
static_assert(offsetof(WIN32_FIND_DATAW, cFileName) == 44);
static_assert(offsetof(WIN32_FIND_DATAW, cAlternateFileName) == 564);
// In the narrow form, 44 + 260 puts the short name at 304. The 14 bytes of short name end at 318,
// and the struct is padded to 320 for its 4-byte fields.
static_assert(sizeof(WIN32_FIND_DATAA) == 320);
static_assert(offsetof(WIN32_FIND_DATAA, cAlternateFileName) == 304);
// The size is 4 + 3 × 8 + 6 × 4 = 52 bytes, with no padding.
static_assert(sizeof(BY_HANDLE_FILE_INFORMATION) == 52);
// The size is 4 + 3 × 8 + 2 × 4 = 36 bytes.
static_assert(sizeof(WIN32_FILE_ATTRIBUTE_DATA) == 36);

// ---------------------------------------------------------------------------------------
// Functions.
extern "C" {

// Opening files and directories.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// The narrow form takes the same arguments as CreateFileW; only the path is in 8-bit characters.
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);

// Reading, writing, positions and sizes.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped);
[[nodiscard]] BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped);
// lpDistanceToMoveHigh carries the high 32 bits of the distance in and the high 32 bits of the new
// position out. When it is null, the move is limited to a signed 32-bit distance.
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                      DWORD dwMoveMethod);
// The file is cut or extended to the handle's current position, so SetFilePointer comes first.
[[nodiscard]] BOOL SetEndOfFile(HANDLE hFile);
[[nodiscard]] BOOL FlushFileBuffers(HANDLE hFile);
// The low 32 bits are returned and the high 32 bits are written to lpFileSizeHigh when it is not
// null.
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
DWORD GetFileType(HANDLE hFile);
BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);
BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime);
// A null pointer leaves that time as it is, so one time can be set alone.
[[nodiscard]] BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime);

// File times (local time is UTC on this platform).
LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
// Because local time is UTC, the value passes through unchanged, as it does in
// LocalFileTimeToFileTime.
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);

// Attributes.
DWORD GetFileAttributesW(LPCWSTR lpFileName);
DWORD GetFileAttributesA(LPCSTR lpFileName);
// At GetFileExInfoStandard, lpFileInformation must point to a WIN32_FILE_ATTRIBUTE_DATA.
BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation);
// The read-only, hidden, system and archive bits are kept in the root's store rather than on the
// Linux file.
[[nodiscard]] BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes);
[[nodiscard]] BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);

// Copying, moving, deleting; directories.
[[nodiscard]] BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
// When bFailIfExists is nonzero and the target already exists, the copy fails instead of
// overwriting.
[[nodiscard]] BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
[[nodiscard]] BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
// Without MOVEFILE_REPLACE_EXISTING, an existing target makes the move fail.
[[nodiscard]] BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
[[nodiscard]] BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
[[nodiscard]] BOOL DeleteFileW(LPCWSTR lpFileName);
[[nodiscard]] BOOL DeleteFileA(LPCSTR lpFileName);
[[nodiscard]] BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
[[nodiscard]] BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
[[nodiscard]] BOOL RemoveDirectoryW(LPCWSTR lpPathName);
[[nodiscard]] BOOL RemoveDirectoryA(LPCSTR lpPathName);

// Searching directories.
HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
// The handle comes from FindFirstFileW. The first entry was already returned there, so this call
// yields the second and later entries.
BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
// Search handles are closed here, not with CloseHandle.
BOOL FindClose(HANDLE hFindFile);

// Path queries and the current directory.
DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart);
// When the buffer is too small, the length needed including the NUL is returned. Otherwise the
// length written without the NUL is returned.
DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);
DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer);
DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
BOOL SetCurrentDirectoryW(LPCWSTR lpPathName);
BOOL SetCurrentDirectoryA(LPCSTR lpPathName);
DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
// A uUnique of 0 makes the call pick a name and create the file. A nonzero value only forms the
// name from it. lpTempFileName must hold MAX_PATH characters.
UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName);
DWORD GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer);
DWORD GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer);

// File mapping.
HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                          DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName);
// The file offset is split into high and low DWORDs as elsewhere. A dwNumberOfBytesToMap of 0 maps
// from the offset to the end of the mapping.
LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                     DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
// The argument is the base address MapViewOfFile returned, not an address inside the view.
BOOL UnmapViewOfFile(LPCVOID lpBaseAddress);

}  // extern "C"

#pragma GCC visibility pop
