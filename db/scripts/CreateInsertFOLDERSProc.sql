CREATE PROCEDURE InsertFOLDERSProc
  @name nvarchar(255),
  @parentID Integer,
  @nsLeft Integer,
  @owner nvarchar(255),
  @attributes Integer,
  @frn Bigint,
  @fullpath nvarchar(500),
  @creationTime Float(25)
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @newID Integer;
  INSERT INTO FOLDERS (CURRENT_NAME, PARENT_ID, NS_LEFT, NS_RIGHT, C_OWNER, C_ATTRIBUTES, FRN, FLAGS, FULL_PATH, CREATION_TIME)
    VALUES (@name, CASE WHEN @parentID < 0 THEN NULL ELSE @parentID END, @nsLeft, @nsLeft, @owner, @attributes, @frn, 1, @fullpath, @creationTime);
  SET @newID = SCOPE_IDENTITY();
  INSERT INTO FolderVersion (FO_ID, NAME, ATTRIBUTES, OWNER) VALUES (@newID, @name, @attributes, @owner);
  RETURN @newID;
END
