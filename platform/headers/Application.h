#ifndef _APPLICATION_H
#define _APPLICATION_H

#include <SupportDefs.h>

struct app_info;

/// The application object; one per process, reached as be_app.
class BApplication {
public:
	explicit BApplication(const char* signature);
	virtual ~BApplication();

	/// Fills in the signature and the running executable's ref.
	status_t GetAppInfo(app_info* info) const;

	const char* Signature() const;

private:
	char* fSignature;
};

extern BApplication* be_app;

#endif
