// SPDX-License-Identifier: MIT
// attachres [-D NAME=VALUE]... DEFINITIONS EXECUTABLE
//
// Reads a resource definitions file (format: tapesmith/resources/tapesmith.rdef),
// builds the resource archive and puts it into EXECUTABLE as the resource
// section, replacing one that is there. objcopy does the ELF surgery.

#include <ResourceArchive.h>

#include <errno.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

// Turns each definition line into a resource_item, flattens the items into one archive and lets
// objcopy put that into the executable. main gathers the variables and the two paths,
// DefinitionReader parses the first file, and RunObjcopy works on the second. The archive passes
// through a temporary file beside the executable, which has to be written out before objcopy
// starts. A DefinitionError ends the run before either of those files is touched.
extern char** environ;

namespace {

struct DefinitionError {
	std::string message;
};

// The parsing methods share one cursor, fAt, into fLine. Each token reader starts at the cursor
// and leaves it on the next token, past any blanks, so ReadItem must call them in the order of the
// fields. An object serves a single Read, since fLineNumber is not set back.
class DefinitionReader {
public:
	DefinitionReader(const std::string& path, const std::map<std::string, std::string>& variables)
		: fPath(path), fVariables(variables)
	{
		// Relative content files are looked up beside the definitions: "art/app.rdef" gives "art"
		// and a bare "app.rdef" gives ".". For "/app.rdef" the folder is empty, which still joins
		// correctly because FileContents adds the slash.
		size_t slash = path.rfind('/');
		fFolder = slash == std::string::npos ? "." : path.substr(0, slash);
	}

	std::vector<resource_item> Read()
	{
		std::ifstream input(fPath, std::ios::binary);
		if (!input)
			throw DefinitionError{"cannot open " + fPath + ": " + strerror(errno)};
		std::vector<resource_item> items;
		std::string line;
		while (std::getline(input, line)) {
			fLineNumber++;
			fLine = line;
			fAt = 0;
			SkipSpace();
			if (AtEnd())
				continue;
			items.push_back(ReadItem());
		}
		return items;
	}

private:
	resource_item ReadItem()
	{
		resource_item item;
		std::string type = Quoted('\'');
		if (type.size() != 4)
			Fail("a type code has four characters, as in 'CSTR'");
		// The first character ends up in the highest byte, so 'CSTR' becomes 0x43535452. The
		// unsigned char keeps bytes above 127 from being sign-extended over the earlier ones.
		item.type = 0;
		for (unsigned char c : type)
			item.type = (item.type << 8) | c;

		std::string id = Word();
		char* end;
		// The whole word must be consumed, so "12x" is refused. An empty word needs its own test,
		// as strtol then also stops at the terminator.
		long value = strtol(id.c_str(), &end, 10);
		if (id.empty() || *end != '\0')
			Fail("the id must be a number, not '" + id + "'");
		item.id = value;

		item.name = Quoted('"');
		std::string kind = Word();
		if (kind == "text") {
			item.data = FileContents(Argument());
			// The terminator counts towards the resource's size: a string "ab" is stored as three
			// bytes. The file kind stores its bytes unchanged.
			item.data.push_back('\0');
		} else if (kind == "file") {
			item.data = FileContents(Argument());
		} else if (kind == "string") {
			item.data = Quoted('"');
			item.data.push_back('\0');
		} else if (kind == "zeros") {
			std::string count = Word();
			long size = strtol(count.c_str(), &end, 10);
			if (count.empty() || *end != '\0' || size < 0)
				Fail("zeros needs a count of bytes, not '" + count + "'");
			item.data.assign(size, '\0');
		} else {
			Fail("unknown content '" + kind + "' (use text, string, zeros or file)");
		}
		// A trailing comment passes here, but needs a blank before it, because Word does not stop
		// at '#': "zeros 8 # pad" is accepted, "zeros 8#pad" fails as a count.
		if (!AtEnd())
			Fail("unexpected text after the content: " + fLine.substr(fAt));
		return item;
	}

	void SkipSpace()
	{
		// Counting the carriage return as a blank lets files with CRLF line ends parse like
		// others.
		while (fAt < fLine.size() && (fLine[fAt] == ' ' || fLine[fAt] == '\t'
				|| fLine[fAt] == '\r'))
			fAt++;
	}

	bool AtEnd() const { return fAt >= fLine.size() || fLine[fAt] == '#'; }

	std::string Word()
	{
		size_t start = fAt;
		while (fAt < fLine.size() && fLine[fAt] != ' ' && fLine[fAt] != '\t'
				&& fLine[fAt] != '\r')
			fAt++;
		std::string word = fLine.substr(start, fAt - start);
		SkipSpace();
		return word;
	}

	// A token between quote characters; a backslash takes the next character
	// literally.
	std::string Quoted(char quote)
	{
		if (fAt >= fLine.size() || fLine[fAt] != quote)
			Fail(std::string("expected a ") + quote + "quoted" + quote + " value");
		std::string text;
		for (fAt++; fAt < fLine.size() && fLine[fAt] != quote; fAt++) {
			// There are no control escapes: \" yields a quote and \n a plain n.
			if (fLine[fAt] == '\\' && fAt + 1 < fLine.size())
				fAt++;
			text.push_back(fLine[fAt]);
		}
		if (fAt >= fLine.size())
			Fail(std::string("missing closing ") + quote);
		fAt++;
		SkipSpace();
		return text;
	}

	std::string Argument()
	{
		return fAt < fLine.size() && fLine[fAt] == '"' ? Quoted('"') : Word();
	}

	std::string FileContents(std::string path)
	{
		for (const auto& [name, value] : fVariables) {
			std::string reference = "${" + name + "}";
			for (size_t found; (found = path.find(reference)) != std::string::npos; )
				path.replace(found, reference.size(), value);
		}
		if (path.empty())
			Fail("a file name is missing");
		// Tested after the variables are filled in, so one may supply the leading slash: with
		// OUT=/build, "${OUT}/a.bin" is used as "/build/a.bin".
		if (path[0] != '/')
			path = fFolder + "/" + path;
		std::ifstream input(path, std::ios::binary);
		if (!input)
			Fail("cannot open " + path + ": " + strerror(errno));
		std::ostringstream contents;
		contents << input.rdbuf();
		// An empty file gives an empty string here, not an error.
		return contents.str();
	}

	[[noreturn]] void Fail(const std::string& message)
	{
		throw DefinitionError{fPath + ":" + std::to_string(fLineNumber) + ": " + message};
	}

	std::string fPath;
	std::string fFolder;
	std::map<std::string, std::string> fVariables;
	std::string fLine;
	size_t fAt = 0;
	int fLineNumber = 0;
};

int
RunObjcopy(const std::vector<std::string>& arguments)
{
	std::vector<char*> argv;
	// The pointers borrow the strings of arguments, which outlive the spawn. No shell is involved,
	// so paths with spaces arrive whole.
	for (const std::string& argument : arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(NULL);
	pid_t child;
	// The error comes back as the return value, not through errno.
	int error = posix_spawnp(&child, argv[0], NULL, NULL, argv.data(), environ);
	if (error != 0) {
		fprintf(stderr, "attachres: cannot run objcopy: %s\n", strerror(error));
		return 1;
	}
	int status;
	while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
	}
	// A child ended by a signal has no exit status and counts as a failure.
	return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}	// namespace


int
main(int argc, char** argv)
{
	std::map<std::string, std::string> variables;
	std::vector<std::string> files;
	for (int index = 1; index < argc; index++) {
		std::string argument = argv[index];
		if (argument == "-D" && index + 1 < argc) {
			std::string definition = argv[++index];
			size_t equals = definition.find('=');
			if (equals == std::string::npos) {
				fprintf(stderr, "attachres: -D needs NAME=VALUE, not '%s'\n", definition.c_str());
				return 1;
			}
			// Split at the first '=', so A=B=C sets A to "B=C". A later -D of the same name wins.
			variables[definition.substr(0, equals)] = definition.substr(equals + 1);
		} else {
			files.push_back(argument);
		}
	}
	if (files.size() != 2) {
		fprintf(stderr, "usage: attachres [-D NAME=VALUE]... DEFINITIONS EXECUTABLE\n");
		return 1;
	}

	std::vector<resource_item> items;
	try {
		items = DefinitionReader(files[0], variables).Read();
	} catch (const DefinitionError& error) {
		fprintf(stderr, "attachres: %s\n", error.message.c_str());
		return 1;
	}

	std::string archivePath = files[1] + ".rsrc";
	{
		// The enclosing block closes the stream before objcopy reads the file.
		std::ofstream archive(archivePath, std::ios::binary | std::ios::trunc);
		archive << flatten_resources(items);
		if (!archive.flush()) {
			fprintf(stderr, "attachres: cannot write %s: %s\n", archivePath.c_str(),
				strerror(errno));
			return 1;
		}
	}

	const std::string section = B_RESOURCE_SECTION_NAME;
	// Given a single file name, objcopy rewrites that file in place.
	int status = RunObjcopy({"objcopy", "--remove-section=" + section,
		"--add-section", section + "=" + archivePath,
		"--set-section-flags", section + "=contents,readonly,noload", files[1]});
	unlink(archivePath.c_str());
	if (status != 0)
		fprintf(stderr, "attachres: objcopy could not attach the resources to %s\n",
			files[1].c_str());
	return status == 0 ? 0 : 1;
}
