#include <Application.h>
#include <Roster.h>

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

BApplication* be_app = NULL;

app_info::app_info()
	:
	thread(-1),
	team(-1)
{
	signature[0] = '\0';
}

BApplication::BApplication(const char* signature)
	:
	fSignature(strdup(signature != NULL ? signature : ""))
{
	be_app = this;
}

BApplication::~BApplication()
{
	if (be_app == this)
		be_app = NULL;
	free(fSignature);
}

status_t
BApplication::GetAppInfo(app_info* info) const
{
	if (info == NULL)
		return B_BAD_VALUE;

	char executable[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
	if (length < 0)
		return B_ERROR;
	executable[length] = '\0';

	info->ref.set_path(executable);
	info->team = getpid();
	info->thread = getpid();
	strncpy(info->signature, fSignature, sizeof(info->signature) - 1);
	info->signature[sizeof(info->signature) - 1] = '\0';
	return B_OK;
}

const char*
BApplication::Signature() const
{
	return fSignature;
}
